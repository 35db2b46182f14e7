#include "core/inversescan.h"

#include "core/command.h"
#include "core/productsteps.h"

#include <cmath>
#include <cstring>

namespace rotation {

TTurnBack::TTurnBack(const TDrawingSurface &s, const TMatrix3 &M) : s_(s), M_(M) {}

int TTurnBack::Row(int row, int width, std::vector<TPoint> &sources, std::exception_ptr &fault)
{
    sources.resize(static_cast<std::size_t>(width > 0 ? width : 0));
    int column = 0;
    try {
        // The host runs between rows and may change the mapping.
        columns_.Revalidate(s_, M_, width);
        const double y = s_.PixelToWorldY(row);
        const bool fastRow = columns_.MatrixFinite() && std::isfinite(y) && std::isfinite(s_.ScaleX) &&
                             std::isfinite(s_.ShiftX) && std::isfinite(s_.ScaleY) && std::isfinite(s_.ShiftY);
        // The third component is 0: its product with M[2][k] is +0 for a
        // finite matrix (0 * finite, +0 or -0, and -0 only for a negative
        // entry), added as the last step of each sum.
        Extended tail[3] = {};
        bool plusZeroTail = true;
        for (int k = 0; k < 3; ++k) {
            tail[k] = Extended(0.0) * M_.M[2][k];
            plusZeroTail = plusZeroTail && IsZero(tail[k]) && !SignBit(tail[k]);
        }
        const Extended b0 = Extended(y) * M_.M[1][0];
        const Extended b1 = Extended(y) * M_.M[1][1];
        const Extended b2 = Extended(y) * M_.M[1][2];
        // The program's matrix has 0 in its third column: then the third
        // component is 0 * x + 0 * y + tail, a signed zero, always finite,
        // and nobody reads it.
        const bool zeroThird = M_.M[0][2] == 0 && M_.M[1][2] == 0 && plusZeroTail;
        const double scaleX = s_.ScaleX;
        const double shiftX = s_.ShiftX;
        const double scaleY = s_.ScaleY;
        const double shiftY = s_.ShiftY;
        // Held here: the stores below would otherwise have the compiler
        // load the vector's pointer again for every column.
        TPoint *const out = sources.data();
        for (; column < width; ++column) {
            const TColumnTerms::TColumn &c = columns_.Column(s_, column);
            if (fastRow && c.fast && zeroThird) {
                // The sign of a zero component does not reach the pixel:
                // ScaleX * -0 + ShiftX is ShiftX, as for +0.
                const double o0 = RoundToDouble(c.a[0] + b0);
                const double o1 = RoundToDouble(c.a[1] + b1);
                if (std::isfinite(o0) && std::isfinite(o1)) {
                    const std::int32_t X = RoundToInt32(Extended(scaleX) * o0 + shiftX);
                    const std::int32_t Y = RoundToInt32(shiftY - Extended(scaleY) * o1);
                    out[column] = TPoint{X, Y};
                    continue;
                }
            } else if (fastRow && c.fast) {
                const double t[3] = {RoundToDouble(c.a[0] + b0), RoundToDouble(c.a[1] + b1),
                                     RoundToDouble(c.a[2] + b2)};
                double o[3];
                if (LastStepOfSums(t, tail, plusZeroTail, o)) {
                    const double o0 = o[0], o1 = o[1];
                    // With finite doubles in, neither product nor sum can
                    // fault; the rounding to int32 raises as its own.
                    const std::int32_t X = RoundToInt32(Extended(scaleX) * o0 + shiftX);
                    const std::int32_t Y = RoundToInt32(shiftY - Extended(scaleY) * o1);
                    out[column] = TPoint{X, Y};
                    continue;
                }
            }
            TVector3 source;
            s_.VectorTimesMatrix(TVector3{c.x, y, 0}, M_, source);
            out[column] = TPoint{s_.WorldToPixelX(source.x), s_.WorldToPixelY(source.y)};
        }
    } catch (...) {
        fault = std::current_exception();
    }
    return column;
}

void InverseRows(TDrawingSurface &s, const TRaster &before, const TMatrix3 &M, int firstRow, int endRow,
                 TCommandHost &host, TScanObserver *observer)
{
    TTurnBack turnBack(s, M);
    std::vector<TPoint> sources;
    for (int row = firstRow; row < endRow; ++row) {
        const int width = s.ImageWidth();
        std::exception_ptr fault;
        const int done = turnBack.Row(row, width, sources, fault);
        const int imageWidth = s.ImageWidth();
        const int imageHeight = s.ImageHeight();
        // The source's row is in the picture once its bounds are checked:
        // read straight from the bytes, not through the checked ScanLine.
        const std::uint8_t *const beforeBits = before.Bits();
        const std::ptrdiff_t beforeStride = before.BytesPerLine();
        const bool beforeFits = before.Width() >= imageWidth && before.Height() >= imageHeight;
        for (int column = 0; column < done; ++column) {
            const TPoint p = sources[static_cast<std::size_t>(column)];
            if (p.X < 0 || p.X >= imageWidth || p.Y < 0 || p.Y >= imageHeight ||
                IsWhitePixel(beforeFits ? beforeBits + p.Y * beforeStride + 3 * static_cast<std::ptrdiff_t>(p.X)
                                        : before.ScanLine(p.Y) + 3 * static_cast<std::ptrdiff_t>(p.X)))
                continue;
            const TPoint target{column, row};
            if (observer) {
                observer->Reads(p);
                observer->Plotted(target, true,
                                  !IsWhitePixel(s.Bitmap.ScanLine(row) + 3 * static_cast<std::ptrdiff_t>(column)));
            }
            s.PutPixelRGB(target, kPlotRed, kPlotGreen, kPlotBlue);
        }
        if (fault)
            std::rethrow_exception(fault);
        host.RowFinished(row);
    }
}

void InverseScan(TDrawingSurface &s, const TMatrix3 &M, TCommandHost &host, TScanObserver *observer)
{
    const TRaster before = s.Bitmap;
    InverseRows(s, before, M, 0, s.ImageHeight(), host, observer);
}

} // namespace rotation
