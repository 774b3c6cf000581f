// The $time values of the query language: $time.now and $time.now(seconds), $time.today
// and $time.today(days) (local midnight, shifted by whole days), $time.yesterday,
// $time.this_week, $time.this_month and $time.this_year (the local midnight that begins the
// current week, month or year; the week begins on the locale's first day), each with an
// optional whole number of weeks, months or years to shift by, and $time.iso(ISO 8601 text).
// The clock is the agent's Clock, so tests can fix the moment.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace mdq {

// The moment the value names; none for an unknown name or a malformed argument. name is
// the text after "$" (time.now), argument the text inside the parentheses.
std::optional<QDateTime> timeValue(const QString& name, const std::optional<QString>& argument);

} // namespace mdq
