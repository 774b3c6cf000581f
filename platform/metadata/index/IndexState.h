// The index's state as the meta table keeps it, so that another process (`vantree status`,
// the command-line tools) can read it: building or ready, the roots it covers, how many
// items it holds, when its last full pass ended.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace mdindex {

class IndexDatabase;

struct IndexState
{
    // False while the first build runs.
    bool ready = false;
    QStringList roots;
    std::int64_t items = 0;
    QDateTime lastBuild;
};

// The state, or none when the database holds none.
std::optional<IndexState> readIndexState(const IndexDatabase& database);

bool writeIndexState(IndexDatabase& database, const IndexState& state);

// The index's state for `vantree status`: enabled, state ("off", "missing", "building",
// "ready"), items, roots, last_build and database. Opens the database read-only.
QJsonObject indexStatusForDisplay();

// One line of `vantree status`'s text for that object ("Metadata index:      ready, ...").
QString readableIndexStatus(const QJsonObject& status);

} // namespace mdindex
