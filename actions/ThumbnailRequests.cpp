// Thumbnail and preview requests: read the item and box out of the request's path, have
// the image rendering picture it, and leave the bytes both as the operation's raw data
// and, in URL-safe Base64, under "thumb" or "preview".
#include "actions/ThumbnailRequests.h"

#include "actions/vt_ImageUtils.h"
#include "utils/Base64.h"
#include "utils/PathRules.h"

#include <QJsonValue>
#include <charconv>
#include <cmath>
#include <string>

namespace {

constexpr double kPreviewWidth = 768;
constexpr double kPreviewHeight = 1024;
constexpr float kThumbQuality = 0.54f;
constexpr float kPreviewQuality = 0.64f;
constexpr double kSmallestBoxSide = 2;   // sides up to this are replaced
constexpr double kLargestBoxSide = 4096; // sides beyond this are replaced
constexpr double kDefaultBoxSide = 128;

// The leading decimal number of the text, as a C-locale parser reads one: optional
// spaces, sign, digits with an optional fraction and exponent. 0 when there is none.
double leadingNumber(const QString& text)
{
    const std::string chars = text.toStdString();
    size_t at = 0;
    while (at < chars.size() && std::isspace(static_cast<unsigned char>(chars[at])))
        ++at;
    const size_t start = at;
    if (at < chars.size() && (chars[at] == '+' || chars[at] == '-'))
        ++at;
    const auto digitsFrom = [&chars](size_t from) {
        size_t end = from;
        while (end < chars.size() && std::isdigit(static_cast<unsigned char>(chars[end])))
            ++end;
        return end;
    };
    const size_t integerEnd = digitsFrom(at);
    size_t end = integerEnd;
    bool digits = integerEnd > at;
    if (end < chars.size() && chars[end] == '.') {
        const size_t fractionEnd = digitsFrom(end + 1);
        digits = digits || fractionEnd > end + 1;
        end = fractionEnd;
    }
    if (!digits)
        return 0;
    if (end < chars.size() && (chars[end] == 'e' || chars[end] == 'E')) {
        size_t exponent = end + 1;
        if (exponent < chars.size() && (chars[exponent] == '+' || chars[exponent] == '-'))
            ++exponent;
        const size_t exponentEnd = digitsFrom(exponent);
        if (exponentEnd > exponent)
            end = exponentEnd;
    }
    const bool negative = chars[start] == '-';
    const size_t unsignedStart = (chars[start] == '+' || negative) ? start + 1 : start;
    double value = 0;
    const auto [rest, error] =
        std::from_chars(chars.data() + unsignedStart, chars.data() + end, value);
    if (error == std::errc::result_out_of_range)
        value = HUGE_VAL; // only an exponent can overflow; too small a number reads as 0
    else if (error != std::errc())
        return 0;
    return negative ? -value : value;
}

} // namespace

double actions::getDimension(const QString& field)
{
    const double value = leadingNumber(field);
    if (value <= kSmallestBoxSide || value > kLargestBoxSide)
        return kDefaultBoxSide;
    return value;
}

ThumbnailTarget thumbnailTargetForPath(const QString& path)
{
    // Fields come off the end by the path-extension rules: format, height, width, stamp.
    const QString format = paths::pathExtension(path);
    const QString withoutFormat = paths::deletingPathExtension(path);
    const double height = actions::getDimension(paths::pathExtension(withoutFormat));
    const QString withoutHeight = paths::deletingPathExtension(withoutFormat);
    const double width = actions::getDimension(paths::pathExtension(withoutHeight));
    const QString withoutWidth = paths::deletingPathExtension(withoutHeight);
    QString itemPath = paths::deletingPathExtension(withoutWidth);
    // The root folder comes as "/" with a ten-character stamp beginning with 1, which has
    // no extension to drop; the computer item as its empty path with the stamp 0.
    if (itemPath.startsWith(QLatin1String("/.1")) && itemPath.size() == 12)
        itemPath = QStringLiteral("/");
    if (itemPath == QLatin1String(".0"))
        itemPath = vt_ImageUtils::computerMarker();
    return {itemPath, QSizeF(width, height), format != QLatin1String("png")};
}

QString previewItemPathForPath(const QString& path)
{
    return paths::deletingPathExtension(path);
}

void actions::handleThumbRequest(QJsonObject& request, std::optional<QByteArray>& outRawData)
{
    const ThumbnailTarget target =
        thumbnailTargetForPath(request.value(QLatin1String("path")).toString());
    const std::optional<QByteArray> data = vt_ImageUtils::imageDataForPath(
        target.itemPath, target.box, target.makeJPEG, kThumbQuality);
    outRawData = data;
    if (data)
        request.insert(QLatin1String("thumb"), base64Encoding_URL_SAFE(*data));
}

void actions::handlePreviewRequest(QJsonObject& request, std::optional<QByteArray>& outRawData)
{
    const QString itemPath =
        previewItemPathForPath(request.value(QLatin1String("path")).toString());
    const std::optional<QByteArray> data = vt_ImageUtils::imageDataForPath(
        itemPath, QSizeF(kPreviewWidth, kPreviewHeight), true, kPreviewQuality);
    outRawData = data;
    if (data)
        request.insert(QLatin1String("preview"), base64Encoding_URL_SAFE(*data));
}
