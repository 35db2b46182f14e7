#include "core/inversescan.h"

#include "core/command.h"

namespace rotation {

void InverseScan(TDrawingSurface &s, const TMatrix3 &M, TCommandHost &host, TScanObserver *observer)
{
    const TRaster before = s.Bitmap;
    const int height = s.ImageHeight();
    for (int row = 0; row < height; ++row) {
        const int width = s.ImageWidth();
        const double y = s.PixelToWorldY(row);
        for (int column = 0; column < width; ++column) {
            TVector3 source;
            s.VectorTimesMatrix(TVector3{s.PixelToWorldX(column), y, 0}, M, source);
            const std::int32_t X = s.WorldToPixelX(source.x);
            const std::int32_t Y = s.WorldToPixelY(source.y);
            if (X < 0 || X >= s.ImageWidth() || Y < 0 || Y >= s.ImageHeight() ||
                IsWhitePixel(before.ScanLine(Y) + 3 * static_cast<std::ptrdiff_t>(X)))
                continue;
            const TPoint target{column, row};
            if (observer)
                observer->Plotted(target, true,
                                  !IsWhitePixel(s.Bitmap.ScanLine(row) + 3 * static_cast<std::ptrdiff_t>(column)));
            s.PutPixelRGB(target, kPlotRed, kPlotGreen, kPlotBlue);
        }
        host.RowFinished(row);
    }
}

} // namespace rotation
