// Cutting the requested page out of a search or listing result.
#pragma once

#include <QJsonValue>
#include <QtGlobal>

namespace paging {

struct Page
{
    qsizetype start = 0; // first item of the page
    qsizetype count = 0; // items on the page
    int numPages = 1;
    int pageSize = 0;
};

// Lists of up to 72 items are one page; longer ones are paged by 40. A page index that is
// negative or past the end gives an empty page with the true totals.
Page pageOf(qsizetype total, qint64 requestedPage);

// The request's result_page: a number or a numeric text, 0 when missing or not numeric.
qint64 requestedPage(const QJsonValue& resultPage);

} // namespace paging
