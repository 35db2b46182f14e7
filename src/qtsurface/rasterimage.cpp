/*
 * Lays QImages over a raster's bytes and marks them with the picture's resolution, which fonts
 * sized in points depend on. An empty raster gives a null image.
 */
#include "qtsurface/rasterimage.h"

#include "core/fontsize.h"
#include "core/raster.h"

namespace rotation::qt {

namespace {

QImage WithPictureDpi(QImage image)
{
    // 96 dpi in dots per metre, as QImage keeps it; reads back as 96.
    const int dpm = qRound(kPictureDpi / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    return image;
}

} // namespace

QImage WrapRaster(TRaster &raster)
{
    if (raster.Width() == 0)
        return QImage();
    return WithPictureDpi(
        QImage(raster.Bits(), raster.Width(), raster.Height(), raster.BytesPerLine(), QImage::Format_BGR888));
}

QImage ViewRaster(const TRaster &raster)
{
    if (raster.Width() == 0)
        return QImage();
    // The const pointer selects QImage's read-only constructor, which makes it copy before a
    // change.
    const uchar *bytes = raster.Bits();
    return WithPictureDpi(
        QImage(bytes, raster.Width(), raster.Height(), raster.BytesPerLine(), QImage::Format_BGR888));
}

QImage RasterToImage(const TRaster &raster)
{
    // The change of format forces a copy, so the result outlives the raster.
    return ViewRaster(raster).convertToFormat(QImage::Format_RGB32);
}

} // namespace rotation::qt
