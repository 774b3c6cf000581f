// The $time values of the query language: $time.now and $time.now(seconds), $time.today
// and $time.today(days) (local midnight, shifted by whole days), $time.iso(ISO 8601 text).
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
