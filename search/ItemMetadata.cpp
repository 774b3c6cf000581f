// The metadata that polishing shows for an item: one line of extra information and the
// size its preview will have.
#include "search/ItemMetadata.h"

#include "platform/metadata/MDAttributes.h"
#include "platform/metadata/MDItem.h"

#include <QVariantList>
#include <algorithm>
#include <cmath>

namespace {

// The box previews are rendered into, never enlarging.
constexpr double kPreviewBoxWidth = 768;
constexpr double kPreviewBoxHeight = 1024;

double dimension(const MDItem& item, const char* pixelAttribute, const char* pageAttribute)
{
    QVariant value = item.copyAttribute(QLatin1String(pixelAttribute));
    if (!value.isValid())
        value = item.copyAttribute(QLatin1String(pageAttribute));
    return value.isValid() ? value.toDouble() : 0.0;
}

// Truncated toward zero. Page sizes of damaged documents can exceed an int.
qint64 wholeNumber(double value)
{
    if (!std::isfinite(value))
        return 0;
    return qint64(std::clamp(value, -9e18, 9e18));
}

} // namespace

QSizeF search::mediaSize(const MDItem* item)
{
    if (!item)
        return QSizeF(0, 0);
    return QSizeF(dimension(*item, md::kMDItemPixelWidth, md::kMDItemPageWidth),
                  dimension(*item, md::kMDItemPixelHeight, md::kMDItemPageHeight));
}

std::optional<QString> search::mdItemString(const MDItem* item, const QString& attribute)
{
    if (!item)
        return std::nullopt;
    const QVariant value = item->copyAttribute(attribute);
    if (!value.isValid())
        return std::nullopt;
    if (value.metaType() == QMetaType::fromType<QStringList>())
        return value.toStringList().join(QLatin1Char(','));
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        QStringList texts;
        for (const QVariant& element : value.toList())
            texts.append(element.toString());
        return texts.join(QLatin1Char(','));
    }
    return value.toString();
}

QString search::add(const QString& value, const QString& to, const QString& format)
{
    if (value.isEmpty())
        return to;
    QString text = to;
    if (!text.isEmpty())
        text += QLatin1String(", ");
    QString formatted = format.isEmpty() ? QStringLiteral("%@") : format;
    return text + formatted.replace(QLatin1String("%@"), value);
}

QString search::extraInfoString(const QString& path)
{
    return extraInfoString(MDItem::create(path).get());
}

QString search::extraInfoString(const MDItem* item)
{
    if (!item)
        return QString();
    QString text;
    const QSizeF size = mediaSize(item);
    if (size.width() > 0)
        text = QString::asprintf("%lld x %lld ", wholeNumber(size.width()),
                                 wholeNumber(size.height()));
    const auto attributeText = [item](const char* attribute) {
        return mdItemString(item, QLatin1String(attribute)).value_or(QString());
    };
    text = add(attributeText(md::kMDItemNumberOfPages), text, QStringLiteral("%@ pages"));
    text = add(attributeText(md::kMDItemKeywords), text, QStringLiteral("keywords: %@"));
    text = add(attributeText(md::kMDItemOMUserTags), text, QStringLiteral("tags: %@"));
    return text;
}

QSizeF search::previewSize(const QString& path)
{
    return previewSize(MDItem::create(path).get());
}

QSizeF search::previewSize(const MDItem* item)
{
    const QSizeF size = mediaSize(item);
    const double width = size.width();
    const double height = size.height();
    if (width <= 0 || height <= 0)
        return QSizeF(kPreviewBoxWidth, kPreviewBoxHeight);
    if (width <= kPreviewBoxWidth && height <= kPreviewBoxHeight)
        return size;
    // The side that binds gets the box's length exactly, so truncating the product of a
    // rounded scale never loses a pixel on it.
    const double widthScale = kPreviewBoxWidth / width;
    const double heightScale = kPreviewBoxHeight / height;
    if (widthScale <= heightScale)
        return QSizeF(kPreviewBoxWidth, height * widthScale);
    return QSizeF(width * heightScale, kPreviewBoxHeight);
}
