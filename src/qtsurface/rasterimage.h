// The core's raster seen by Qt: a QImage over the very same bytes.
#pragma once

#include <QImage>

namespace rotation {
class TRaster;
}

namespace rotation::qt {

// A QImage in blue-green-red byte order over the raster's own bytes, with
// its row stride: whatever QPainter draws lands in the raster, and whatever
// the core writes shows in the image. No copy; valid while the raster keeps
// its size.
QImage WrapRaster(TRaster &raster);
// The same over bytes that are only read (for the file writers): a QImage
// that would copy them before any change.
QImage ViewRaster(const TRaster &raster);

// A copy of the raster as an ordinary 32-bit image, as the screen shows it.
QImage RasterToImage(const TRaster &raster);

} // namespace rotation::qt
