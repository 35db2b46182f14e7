#include "core/bilinearscan.h"

#include "core/command.h"
#include "core/ink.h"

#include <vector>

namespace rotation {

namespace {

// The floor of v: the nearest integer, one less where that lies above v.
// Beyond the int32 range the rounding raises, as WorldToPixelX does.
std::int64_t Floor(Extended v)
{
    const std::int32_t r = RoundToInt32(v);
    return Extended(r) > v ? std::int64_t(r) - 1 : std::int64_t(r);
}

int InkAt(const TRaster &before, std::int64_t x, std::int64_t y)
{
    if (x < 0 || y < 0 || x >= before.Width() || y >= before.Height())
        return 0;
    return InkOf(before.ScanLine(static_cast<int>(y)) + 3 * static_cast<std::ptrdiff_t>(x));
}

// The sources, inks, weights and coverage of the point (px, py); the
// weights and the coverage only where some source holds ink (otherwise
// they stay as the caller had them and the level is 0).
void Interpolate(const TRaster &before, Extended px, Extended py, TBilinearPixel &out)
{
    const std::int64_t x0 = Floor(px);
    const std::int64_t y0 = Floor(py);
    bool any = false;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            out.Source[j][i] = TPoint{static_cast<std::int32_t>(x0 + i), static_cast<std::int32_t>(y0 + j)};
            out.Ink[j][i] = InkAt(before, x0 + i, y0 + j);
            any = any || out.Ink[j][i] != 0;
        }
    out.Level = 0;
    if (!any)
        return;
    // Both fractions are exact: an integer taken from a value at most one
    // away from it.
    const Extended fx = Sub(px, Extended(static_cast<double>(x0)));
    const Extended fy = Sub(py, Extended(static_cast<double>(y0)));
    const Extended gx = Sub(Extended(1), fx);
    const Extended gy = Sub(Extended(1), fy);
    out.Weight[0][0] = Mul(gx, gy);
    out.Weight[0][1] = Mul(fx, gy);
    out.Weight[1][0] = Mul(gx, fy);
    out.Weight[1][1] = Mul(fx, fy);
    const Extended top = Add(Mul(gx, out.Ink[0][0]), Mul(fx, out.Ink[0][1]));
    const Extended bottom = Add(Mul(gx, out.Ink[1][0]), Mul(fx, out.Ink[1][1]));
    const Extended sum = Add(Mul(gy, top), Mul(fy, bottom));
    out.Coverage = Div(sum, Extended(255));
    out.Level = CoverageLevel(out.Coverage);
}

void Paint(TDrawingSurface &s, const TRaster &before, TPoint target, std::int32_t level)
{
    std::uint8_t bgr[3];
    BlendDarkRed(before.ScanLine(target.Y) + 3 * static_cast<std::ptrdiff_t>(target.X), level, bgr);
    s.PutPixelRGB(target, bgr[2], bgr[1], bgr[0]);
}

} // namespace

TBilinearPixel ExplainBilinearPixel(const TDrawingSurface &s, const TRaster &before, const TMatrix3 &M,
                                    TPoint pixel)
{
    TBilinearPixel out;
    out.World = TVector3{s.PixelToWorldX(pixel.X), s.PixelToWorldY(pixel.Y), 0};
    s.VectorTimesMatrix(out.World, M, out.Turned);
    out.PixelX = s.UnroundedPixelX(out.Turned.x);
    out.PixelY = s.UnroundedPixelY(out.Turned.y);
    Interpolate(before, out.PixelX, out.PixelY, out);
    return out;
}

namespace {

// VectorTimesMatrix of (x, y, 0), taken apart: each component is x * M[0][k]
// stored, plus y * M[1][k], stored (the first sum, 0 plus the product, and
// the last, plus 0 * M[2][k], change no value). The column terms are worked
// out once a scan, the row terms once a row: the same bits as the whole
// product at every pixel, without a division at every pixel.
void PaintRows(TDrawingSurface &s, const TRaster &before, const TMatrix3 &M, int firstRow, int endRow,
               TCommandHost *host)
{
    const int width = s.ImageWidth();
    std::vector<double> columnX(static_cast<std::size_t>(width));
    std::vector<double> columnY(static_cast<std::size_t>(width));
    for (int column = 0; column < width; ++column) {
        const double x = s.PixelToWorldX(column);
        columnX[static_cast<std::size_t>(column)] = StoreDouble(Mul(x, M[0][0]));
        columnY[static_cast<std::size_t>(column)] = StoreDouble(Mul(x, M[0][1]));
    }
    TBilinearPixel p;
    for (int row = firstRow; row < endRow; ++row) {
        const double y = s.PixelToWorldY(row);
        const Extended rowX = Mul(y, M[1][0]);
        const Extended rowY = Mul(y, M[1][1]);
        for (int column = 0; column < width; ++column) {
            const double tx = StoreDouble(Add(columnX[static_cast<std::size_t>(column)], rowX));
            const double ty = StoreDouble(Add(columnY[static_cast<std::size_t>(column)], rowY));
            Interpolate(before, s.UnroundedPixelX(tx), s.UnroundedPixelY(ty), p);
            if (p.Level != 0)
                Paint(s, before, TPoint{column, row}, p.Level);
        }
        if (host)
            host->RowFinished(row);
    }
}

} // namespace

void BilinearRows(TDrawingSurface &s, const TRaster &before, const TMatrix3 &M, int firstRow, int endRow)
{
    PaintRows(s, before, M, firstRow, endRow, nullptr);
}

void BilinearScan(TDrawingSurface &s, const TMatrix3 &M, TCommandHost &host)
{
    const TRaster before = s.Bitmap;
    PaintRows(s, before, M, 0, s.ImageHeight(), &host);
}

} // namespace rotation
