#include "platform/quicklook/ThumbnailSources.h"

#include <algorithm>
#include <cmath>

namespace quicklook::detail {

QSize fittedSize(const QSizeF& size, const QSizeF& box)
{
    // Written so that NaN fails every test.
    if (!(size.width() > 0 && size.height() > 0 && box.width() >= 1 && box.height() >= 1))
        return QSize();
    const double scale = std::min({1.0, box.width() / size.width(), box.height() / size.height()});
    const auto side = [scale](double length, double limit) {
        return int(std::clamp(std::round(length * scale), 1.0, std::floor(limit)));
    };
    return QSize(side(size.width(), box.width()), side(size.height(), box.height()));
}

QSize filledSize(const QSizeF& size, const QSizeF& box)
{
    if (!(size.width() > 0 && size.height() > 0 && box.width() >= 1 && box.height() >= 1))
        return QSize();
    const double scale = std::min(box.width() / size.width(), box.height() / size.height());
    return fittedSize(size * scale, box);
}

} // namespace quicklook::detail
