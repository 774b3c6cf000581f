#include "platform/metadata/index/IndexState.h"

#include "platform/metadata/index/IndexDatabase.h"
#include "platform/metadata/index/IndexSettings.h"

#include <QJsonArray>

namespace mdindex {

namespace {

const QChar kRootSeparator(u'\n');

} // namespace

std::optional<IndexState> readIndexState(const IndexDatabase& database)
{
    const std::optional<QString> state = database.meta("state");
    if (!state)
        return std::nullopt;
    IndexState result;
    result.ready = *state == QLatin1String("ready");
    result.roots =
        database.meta("roots").value_or(QString()).split(kRootSeparator, Qt::SkipEmptyParts);
    result.items = database.meta("items").value_or(QString()).toLongLong();
    result.lastBuild =
        QDateTime::fromString(database.meta("last_build").value_or(QString()), Qt::ISODate);
    return result;
}

bool writeIndexState(IndexDatabase& database, const IndexState& state)
{
    return database.setMeta("state", QLatin1String(state.ready ? "ready" : "building")) &&
           database.setMeta("roots", state.roots.join(kRootSeparator)) &&
           database.setMeta("items", QString::number(state.items)) &&
           database.setMeta("last_build", state.lastBuild.isValid()
                                              ? state.lastBuild.toUTC().toString(Qt::ISODate)
                                              : QString());
}

QJsonObject indexStatusForDisplay()
{
    QJsonObject status{{QLatin1String("enabled"), indexEnabled()},
                       {QLatin1String("database"), databasePath()}};
    if (!indexEnabled()) {
        status[QLatin1String("state")] = QLatin1String("off");
        return status;
    }
    IndexDatabase database;
    std::optional<IndexState> state;
    if (database.open(databasePath(), IndexDatabase::Mode::ReadOnly))
        state = readIndexState(database);
    if (!state) {
        status[QLatin1String("state")] = QLatin1String("missing");
        return status;
    }
    status[QLatin1String("state")] = QLatin1String(state->ready ? "ready" : "building");
    // While building, the items written so far.
    std::int64_t items = state->items;
    if (!state->ready) {
        Statement count = database.prepare("SELECT count(*) FROM items WHERE parent != 0");
        if (count.step())
            items = count.integer(0);
    }
    status[QLatin1String("items")] = double(items);
    status[QLatin1String("roots")] = QJsonArray::fromStringList(state->roots);
    status[QLatin1String("last_build")] =
        state->lastBuild.isValid() ? state->lastBuild.toString(Qt::ISODate) : QString();
    return status;
}

QString readableIndexStatus(const QJsonObject& status)
{
    const QString state = status.value(QLatin1String("state")).toString();
    // "missing" is the database that was never written: no index has been built yet.
    QString text = QStringLiteral("Metadata index:      ") +
                   (state == QLatin1String("missing") ? QStringLiteral("not built yet") : state);
    if (state == QLatin1String("ready") || state == QLatin1String("building")) {
        text += QStringLiteral(", %1 items")
                    .arg(qint64(status.value(QLatin1String("items")).toDouble()));
        const QString lastBuild = status.value(QLatin1String("last_build")).toString();
        if (!lastBuild.isEmpty())
            text += QStringLiteral(", last full pass ") + lastBuild;
    }
    return text + QLatin1Char('\n');
}

} // namespace mdindex
