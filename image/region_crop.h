#pragma once

#include "image/region.h"

#include <QImage>
#include <QRgb>

namespace vorlinex {

// The picture cut to the region's bounding box (clipped to the picture), as
// Format_RGB888; pixels of that box outside the region take the background
// colour. A feathered mask counts every pixel it touches (coverage > 0) as
// inside. An empty region, or one lying wholly off the picture, leaves the
// picture whole (converted to RGB888).
QImage cropToRegion(const QImage &picture, const Region &region, QRgb background);

} // namespace vorlinex
