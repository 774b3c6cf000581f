// The info request: the item's name, total size and, for a folder, how many items it holds.
#include "actions/ItemInfo.h"

#include "actions/ItemSize.h"
#include "platform/workspace/Workspace.h"
#include "utils/PathRules.h"

#include <QUrl>

namespace {

// Measuring a folder stops after this many seconds; the figures are then lower bounds.
constexpr double kMeasureTimeLimit = 2.0;

QString markedAsLowerBound(const QString& figure, bool cutOff)
{
    return cutOff ? QStringLiteral("> ") + figure : figure;
}

} // namespace

void actions::handleItemInfoRequest(QJsonObject& request)
{
    const QString path = request.value(QStringLiteral("path")).toString();
    if (path.isEmpty())
        return;
    request.insert(QStringLiteral("info"), infos(QUrl::fromLocalFile(path)));
}

QJsonArray actions::infos(const QUrl& fileUrl)
{
    const QString path = fileUrl.toLocalFile();
    QJsonArray lines;
    addItemLine(QStringLiteral("File"), workspace::displayNameAtPath(path), lines);

    qint64 count = 0;
    bool cutOff = false;
    const quint64 total = actions::sizeOfItem(path, kMeasureTimeLimit, &count, &cutOff);
    addItemLine(QStringLiteral("Size"),
                markedAsLowerBound(actions::stringFromByteCount(double(total)), cutOff), lines);

    if (paths::isFolderAtPath(paths::expandTilde(path)))
        addItemLine(QStringLiteral("Number of Files"),
                    markedAsLowerBound(QString::number(count), cutOff), lines);
    return lines;
}

void actions::addItemLine(const QString& name, const QString& value, QJsonArray& into)
{
    if (name.isEmpty() || value.isEmpty())
        return;
    into.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("value"), value}});
}
