#include "search/Paging.h"

#include <algorithm>
#include <cmath>

namespace paging {

namespace {

constexpr qsizetype kSinglePageLimit = 72;
constexpr qsizetype kPageSize = 40;

} // namespace

Page pageOf(qsizetype total, qint64 requestedPage)
{
    Page page;
    if (total <= kSinglePageLimit) {
        page.count = total;
        page.pageSize = int(total);
        return page;
    }
    page.pageSize = int(kPageSize);
    page.numPages = int((total + kPageSize - 1) / kPageSize);
    // Compared as a page index first, so that a huge index cannot overflow the start.
    if (requestedPage < 0 || requestedPage >= page.numPages)
        return page;
    page.start = qsizetype(requestedPage) * kPageSize;
    page.count = std::min(kPageSize, total - page.start);
    return page;
}

qint64 requestedPage(const QJsonValue& resultPage)
{
    double value = 0;
    if (resultPage.isString()) {
        bool numeric = false;
        value = resultPage.toString().trimmed().toDouble(&numeric);
        if (!numeric)
            return 0;
    } else {
        value = resultPage.toDouble(0);
    }
    if (!std::isfinite(value))
        return 0;
    // Far past any real page either way; keeps the conversion defined.
    return qint64(std::clamp(value, -1e15, 1e15));
}

} // namespace paging
