// The sizing helpers the file thumbnailer's readers share. Each reader returns a picture of
// at most the box, never enlarged beyond it.
#pragma once

#include <QSize>
#include <QSizeF>

namespace quicklook::detail {

// The size scaled down to fit the box, keeping its aspect ratio; never enlarged, at least
// one pixel each way. Empty when the size or the box is.
QSize fittedSize(const QSizeF& size, const QSizeF& box);

// The size scaled to fill the box as far as its aspect ratio allows, enlarged when smaller
// (for pictures drawn from vectors). Empty when the size or the box is.
QSize filledSize(const QSizeF& size, const QSizeF& box);

} // namespace quicklook::detail
