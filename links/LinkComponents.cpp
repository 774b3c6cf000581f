#include "links/LinkComponents.h"

#include <QUrl>
#include <limits>

namespace zeplink {

namespace {

// Characters kept as they are beyond the letters, digits and - . _ ~ that the
// percent-encoding always keeps.
const QByteArray kAlsoAllowed = QByteArrayLiteral("!$&'()*+,/:=@");

const QString kRoot = QStringLiteral("/");

} // namespace

QString encodeComponent(const QString& component)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(component, kAlsoAllowed));
}

QStringList pathComponents(const QString& path)
{
    QStringList components{kRoot};
    components += path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return components;
}

QStringList ancestorsAndName(const QString& path)
{
    const QStringList components = pathComponents(path);
    const qsizetype n = components.size();
    QStringList kept;
    for (qsizetype back = 4; back >= 1; --back) {
        if (n >= back)
            kept << components.at(n - back);
    }
    return kept;
}

QStringList zepUrlComponents(const QString& encodedPath)
{
    QStringList components{kRoot};
    if (!encodedPath.startsWith(QLatin1Char('/')) || encodedPath.size() == 1)
        return components;
    QStringList segments = encodedPath.mid(1).split(QLatin1Char('/'));
    // Number and checksum: the first two segments, whatever they hold.
    qsizetype index = 0;
    for (; index < 2 && index < segments.size(); ++index)
        components << QUrl::fromPercentEncoding(segments.at(index).toUtf8());
    // The root as the farthest ancestor: two empty segments followed by at least a name.
    if (segments.size() - index >= 3 && segments.at(index).isEmpty() &&
        segments.at(index + 1).isEmpty()) {
        components << kRoot;
        index += 2;
    }
    for (; index < segments.size(); ++index)
        components << QUrl::fromPercentEncoding(segments.at(index).toUtf8());
    return components;
}

qint64 integerValue(const QString& text)
{
    qsizetype index = 0;
    while (index < text.size() && text.at(index).isSpace())
        ++index;
    bool negative = false;
    if (index < text.size() &&
        (text.at(index) == QLatin1Char('-') || text.at(index) == QLatin1Char('+'))) {
        negative = text.at(index) == QLatin1Char('-');
        ++index;
    }
    qint64 value = 0;
    for (; index < text.size(); ++index) {
        const QChar c = text.at(index);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        const int digit = c.unicode() - '0';
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return negative ? std::numeric_limits<qint64>::min()
                            : std::numeric_limits<qint64>::max();
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

} // namespace zeplink
