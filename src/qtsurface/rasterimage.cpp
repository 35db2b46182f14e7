#include "qtsurface/rasterimage.h"

#include "core/fontsize.h"
#include "core/raster.h"

namespace rotation::qt {

namespace {

void SetPictureDpi(QImage &image)
{
    // 96 dpi in dots per metre, as QImage keeps it; reads back as 96.
    const int dpm = qRound(kPictureDpi / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
}

} // namespace

QImage WrapRaster(TRaster &raster)
{
    if (raster.Width() == 0)
        return QImage();
    QImage image(raster.Bits(), raster.Width(), raster.Height(), raster.BytesPerLine(), QImage::Format_BGR888);
    SetPictureDpi(image);
    return image;
}

QImage RasterToImage(const TRaster &raster)
{
    if (raster.Width() == 0)
        return QImage();
    const QImage view(raster.Bits(), raster.Width(), raster.Height(), raster.BytesPerLine(),
                      QImage::Format_BGR888);
    QImage copy = view.convertToFormat(QImage::Format_RGB32);
    SetPictureDpi(copy);
    return copy;
}

} // namespace rotation::qt
