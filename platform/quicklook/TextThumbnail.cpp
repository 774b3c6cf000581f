#include "platform/quicklook/TextThumbnail.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>

namespace quicklook::detail {

namespace {

constexpr qint64 kMaxTextBytes = 4 * 1024;
constexpr int kMaxLines = 40;
constexpr int kColumns = 80;
constexpr int kTabWidth = 8;
constexpr int kFontPixels = 12;
constexpr double kPortraitAspect = 3.0 / 4.0; // width over height of a page in a wide box

// The first lines of the text, tabs expanded and each cut at kColumns.
QStringList firstLines(const QByteArray& bytes, bool wholeFile)
{
    // A cut file may end inside a character: a stateful decoder keeps those bytes back
    // instead of showing them as a replacement character. Invalid bytes elsewhere become
    // U+FFFD either way.
    QStringDecoder decoder(QStringConverter::Utf8, wholeFile ? QStringConverter::Flag::Stateless
                                                             : QStringConverter::Flag::Default);
    const QString text = decoder(bytes);
    QStringList lines;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (lines.size() == kMaxLines)
            break;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        QString shown;
        for (QChar c : line) {
            if (shown.size() >= kColumns)
                break;
            if (c == QLatin1Char('\t'))
                shown += QString(kTabWidth - shown.size() % kTabWidth, QLatin1Char(' '));
            else
                shown += c;
        }
        lines << shown.left(kColumns);
    }
    return lines;
}

// A page of the box's aspect when the box stands upright, else an upright 3:4 page as tall
// as the box.
QSize pageSize(const QSizeF& box)
{
    const double width = std::min(box.width(), box.height() * kPortraitAspect);
    return QSize(std::max(1, int(std::floor(width))), std::max(1, int(std::floor(box.height()))));
}

} // namespace

Thumbnail textThumbnail(QIODevice& file, const QSizeF& box)
{
    const QByteArray bytes = file.read(kMaxTextBytes + 1);
    const bool wholeFile = bytes.size() <= kMaxTextBytes;
    const QStringList lines = firstLines(bytes.left(kMaxTextBytes), wholeFile);

    // Named families first: Qt resolves the generic "monospace" to a font it draws with
    // proportional advances on some systems.
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                      QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(kFontPixels);
    const QFontMetricsF metrics(font);
    // The text is laid out on a page kColumns wide, drawn large enough for the page's
    // pixels, and shrunk smoothly when the page is smaller, so that small pictures show
    // grey lines rather than broken glyphs.
    const double margin = metrics.horizontalAdvance(QLatin1Char('M')) * 3;
    const double layoutWidth = 2 * margin + metrics.horizontalAdvance(QLatin1Char('M')) * kColumns;
    const QSize page = pageSize(box);
    const double scale = std::max(1.0, layoutWidth / page.width());
    QImage canvas(
        QSize(int(std::ceil(page.width() * scale)), int(std::ceil(page.height() * scale))),
        QImage::Format_RGB32);
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(canvas.width() / layoutWidth, canvas.width() / layoutWidth);
    painter.setFont(font);
    painter.setPen(Qt::black);
    double baseline = margin + metrics.ascent();
    for (const QString& line : lines) {
        painter.drawText(QPointF(margin, baseline), line);
        baseline += metrics.lineSpacing();
    }
    painter.end();
    if (canvas.size() == page)
        return {canvas, false};
    return {canvas.scaled(page, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), false};
}

} // namespace quicklook::detail
