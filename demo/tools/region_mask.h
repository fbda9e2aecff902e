// A platform region as a Qt region, for shaping a widget.
#pragma once

#include <QRegion>
#include <vector>

#include "kr32_platform.h"

namespace kr32demo {

inline QRegion region_as_mask(HRGN region) {
    const int32_t count = GetRegionRects(region, nullptr, 0);
    std::vector<RECT> rects(static_cast<size_t>(std::max(count, 0)));
    GetRegionRects(region, rects.data(), count);
    std::vector<QRect> qrects;
    qrects.reserve(rects.size());
    for (const RECT& r : rects) qrects.emplace_back(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
    QRegion mask;
    mask.setRects(qrects.data(), static_cast<int>(qrects.size()));
    return mask;
}

}  // namespace kr32demo
