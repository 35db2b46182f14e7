#include "core/forwardscan.h"

#include "core/command.h"
#include "core/productsteps.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace rotation {

namespace {

// Stands in for an observer when nobody watches; compiles away.
struct TNoObserver {
    static constexpr bool kWatches = false;
    void Rotating(TPoint) {}
    void Plotted(TPoint, bool, bool) {}
};

struct TForwardObserver {
    static constexpr bool kWatches = true;
    TScanObserver &to;
    void Rotating(TPoint p) { to.Rotating(p); }
    void Plotted(TPoint t, bool inside, bool wasNonWhite) { to.Plotted(t, inside, wasNonWhite); }
};

// Tells the observer where the point about to be plotted lands, and what was
// there; leaves the surface's fields as they were.
template <class Observer>
void Watch(TDrawingSurface &s, Observer &obs, TPoint target)
{
    const bool inside = target.X >= 0 && target.X < s.ImageWidth() && target.Y >= 0 && target.Y < s.ImageHeight();
    const bool wasNonWhite =
        inside && !IsWhitePixel(s.Bitmap.ScanLine(target.Y) + 3 * static_cast<std::ptrdiff_t>(target.X));
    obs.Plotted(target, inside, wasNonWhite);
}

// The scan. It leaves exactly what the plain scan of forwardscan.h leaves
// (every pixel read through GetPixelRGB, every non-white one through
// PixelToWorldX/Y, VectorTimesMatrix and PlotWorldPoint; the tests keep that
// plain scan as the model): the same picture, the same fields after every row,
// the same error at the same pixel, the same calls of the observer. What it
// saves:
//
// - White pixels are passed over 8 at a time. A white pixel's read only sets
//   Red, Green, Blue and LinePtr, which the next read overwrites; the last
//   pixel of a row is the read that stays, so it is set up at the row's end.
//   Rows are read afresh after every plot, so plots ahead of the scan are
//   found as before.
// - The world x of a column is worked out by PixelToWorldX the first time a
//   non-white pixel of that column comes up, so an error of the mapping comes
//   at the same pixel as before; with it the first step of each product sum
//   (x times matrix row 0, stored to double). The world y is worked out once
//   a row, at its first non-white pixel.
// - The rest of the product and the plot's mapping are done unchecked, on
//   the extended values, where no check can fire: with finite doubles
//   in, no product or sum leaves the extended range and none is NaN, so the
//   only possible fault is an overflow in a store to double; an infinite step
//   stays infinite through the finite ones after it, so the fault shows as an
//   infinity in the finished component. A pixel where anything is not finite
//   takes VectorTimesMatrix and PlotWorldPoint instead, from the start of the
//   product, so that the fault is raised at its own step with the fields as
//   they leave them. The plot's mapping raises its own error, as in
//   PlotWorldPoint.
//
// - For the program's matrix and z = 0 (the third step +0), where the
//   column's and the row's terms are bounded (no sum can overflow), the
//   target pixel is worked out in doubles first. The doubles' result differs
//   from the extended one by far less than a bound worked out with it (a
//   few units in the last place of its terms, see TQuickPixel); where the
//   double value is farther than that bound from a half-integer, both round
//   to the same integer, which is then the pixel. The extended working of
//   TargetPoint is only needed for what is left in the fields: it is done
//   for the last such pixel before anything else can look at them (the end
//   of the row, a pixel taken the other way). Any other pixel (near a half,
//   or out of the int32 range, or below the raster) takes the extended
//   working as before.
//
// The host runs between rows and may change anything, so every cached value
// is checked against the fields and the matrix at the start of each row.

// IsWhitePixel for the 8 pixels from p at once: all 24 bytes are 0xFF.
inline bool EightWhite(const std::uint8_t *p)
{
    std::uint64_t a, b, c;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    std::memcpy(&c, p + 16, 8);
    return (a & b & c) == ~std::uint64_t{0};
}

// The first column from `column` on whose pixel is not white, or width.
inline int NextNonWhite(const std::uint8_t *line, int column, int width)
{
    while (column + 8 <= width && EightWhite(line + 3 * static_cast<std::ptrdiff_t>(column)))
        column += 8;
    while (column < width && IsWhitePixel(line + 3 * static_cast<std::ptrdiff_t>(column)))
        ++column;
    return column;
}

// The pixel coordinate RoundToInt32(scale * o + shift) (or shift - scale *
// o) of a sum o of a column's and a row's term, worked in doubles: `value`
// is (scale * column's term + shift) + scale * row's term (or (shift - scale
// * row's term) - scale * column's term), each step rounded.
//
// The extended working rounds the row's product and the sum to 64 bits, o to
// double (o finite: the terms are bounded), then scale * o and the shift to
// 64 bits; the doubles round their steps to 53 bits, in whatever rounding
// mode. With |value| < 2^30, every step's result is below 2^31 + |shift| +
// |scale * row's term| but for rounding, and the difference of the two
// workings is below 12 units of 2^-53 of that, plus (|scale| + 1) * 2^-999
// for results near the subnormals: all of it below the row's `margin`, 2^-47
// of the first plus twice the second. A double value whose distance from an
// integer is at most 0.5 - margin has that integer as the only one within
// 0.5 of the extended value: its rounding, ties never in question, and far
// inside the int32 range. False for anything else, NaN included.
class TQuickPixel {
public:
    void Set(double scale, double shift, double rowTerm)
    {
        const double margin =
            0x1p-47 * (0x1p31 + std::fabs(shift) + std::fabs(scale * rowTerm)) + (std::fabs(scale) + 1) * 0x1p-998;
        limit_ = 0.5 - margin;
    }

    bool Round(double value, std::int32_t &out) const
    {
        // Rounds to an integer for |value| < 2^51 in the usual rounding to
        // nearest; in any other mode the check below refuses what it gives.
        // The integer is also the low 32 bits of the sum's significand (two's
        // complement: the sum is 1.5 * 2^52 plus it, in units of 1), which
        // the pixel's address can be worked from sooner than from the double.
        constexpr double kRounder = 0x1.8p52;
        const double sum = value + kRounder;
        std::uint64_t bits;
        std::memcpy(&bits, &sum, sizeof bits);
        out = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
        return std::fabs(value) < 0x1p30 && std::fabs(value - (sum - kRounder)) <= limit_;
    }

private:
    double limit_ = 0; // 0.5 - margin
};

template <class Observer>
class TScan {
public:
    TScan(TDrawingSurface &s, const TMatrix3 &M, Observer obs) : s_(s), M_(M), obs_(obs) {}

    void Run(TCommandHost &host, int firstRow, int endRow)
    {
        for (int row = firstRow; row < endRow; ++row) {
            const int width = s_.ImageWidth();
            if (width > 0)
                Row(row, width);
            host.RowFinished(row);
        }
    }

private:
    // The row's pixels as the row access gives them: from the row's first
    // byte on, 3 bytes a column. An image wider than the raster reads on into
    // the rows below, as GetPixelRGB would; a read past the raster's last
    // byte is refused as the row access refuses a row past the end.
    std::uint8_t *Line(int row, int width)
    {
        std::uint8_t *const line = s_.Bitmap.ScanLine(row);
        const std::size_t offset = static_cast<std::size_t>(line - s_.Bitmap.Bits());
        if (offset + 3 * static_cast<std::size_t>(width) > s_.Bitmap.SizeInBytes())
            throw EInvalidGraphicOperation(kScanLineMessage);
        return line;
    }

    void Row(int row, int width)
    {
        columns_.Revalidate(s_, M_, width);
        const TMatrix3 &matrix = columns_.Matrix();
        // Rejects a row outside the raster before anything is read, as the
        // first GetPixelRGB would.
        std::uint8_t *const line = Line(row, width);
        const int imageWidth = s_.ImageWidth();
        const int imageHeight = s_.ImageHeight();

        bool haveY = false;
        bool fastRow = false;
        bool plusZeroTail = false; // z * M[2][k] is +0 for every k
        Extended tail[3] = {};
        double y = 0;
        // Doubles, converted where they are used: on the x87 unit a double
        // operand is loaded as part of the instruction.
        const double scaleX = s_.ScaleX;
        const double shiftX = s_.ShiftX;
        const double scaleY = s_.ScaleY;
        const double shiftY = s_.ShiftY;
        const double m10 = matrix.M[1][0];
        const double m11 = matrix.M[1][1];
        const double m12 = matrix.M[1][2];

        // The doubles' working of the pixels (see TQuickPixel), where the
        // row allows it; set with the row's y.
        bool quickRow = false;
        double rowPixelX = 0; // scaleX * y * M[1][0] in doubles
        double rowPixelY = 0; // shiftY - scaleY * y * M[1][1] in doubles
        TQuickPixel quickX, quickY;
        const int bitmapHeight = s_.Bitmap.Height();
        // The column of the last pixel plotted from the doubles, whose
        // TargetPoint is still to be worked out; -1 for none.
        int pending = -1;
        const auto settlePending = [&] {
            if (pending < 0)
                return;
            const TColumnTerms::TColumn &c = columns_.Kept(pending);
            s_.TargetPoint.x = PlusZero(RoundToDouble(c.a[0] + Extended(y) * m10));
            s_.TargetPoint.y = PlusZero(RoundToDouble(c.a[1] + Extended(y) * m11));
            s_.TargetPoint.z = PlusZero(RoundToDouble(c.a[2] + Extended(y) * m12));
            pending = -1;
        };

        int column = 0;
        bool lastWasRead = false; // the row's last pixel was handled as non-white
        for (;;) {
            column = NextNonWhite(line, column, width);
            if (column == width)
                break;
            const std::uint8_t *p = line + 3 * static_cast<std::ptrdiff_t>(column);
            s_.LinePtr = line;
            s_.Blue = p[0];
            s_.Green = p[1];
            s_.Red = p[2];
            obs_.Rotating(TPoint{column, row});

            if constexpr (!Observer::kWatches) {
                // The way through is the expected one (__builtin_expect), laid
                // out straight: 6 % off BM_Scan against the compiler's guess.
                const TColumnTerms::TColumn &c = columns_.Kept(column);
                if (__builtin_expect(quickRow && c.known && c.bounded, 1)) {
                    std::int32_t X, Y;
                    if (__builtin_expect(
                            quickX.Round(c.pixelX + rowPixelX, X) && quickY.Round(rowPixelY - c.scaledY, Y), 1)) {
                        const bool inside = X >= 0 && X < imageWidth && Y >= 0 && Y < imageHeight;
                        if (__builtin_expect(!inside || Y < bitmapHeight, 1)) {
                            s_.SourcePoint.x = c.x;
                            pending = column;
                            if (inside)
                                s_.PutPixelRGB(TPoint{X, Y}, kPlotRed, kPlotGreen, kPlotBlue);
                            lastWasRead = column == width - 1;
                            ++column;
                            continue;
                        }
                    }
                }
                settlePending();
            }

            const TColumnTerms::TColumn &c = columns_.Column(s_, column);
            s_.SourcePoint.x = c.x;
            if (!haveY) {
                y = s_.PixelToWorldY(row);
                haveY = true;
                const double z = s_.SourcePoint.z;
                fastRow = columns_.MatrixFinite() && std::isfinite(y) && std::isfinite(z) &&
                          std::isfinite(s_.ScaleX) && std::isfinite(s_.ShiftX) && std::isfinite(s_.ScaleY) &&
                          std::isfinite(s_.ShiftY);
                if (fastRow) {
                    plusZeroTail = true;
                    for (int k = 0; k < 3; ++k) {
                        tail[k] = Extended(z) * matrix.M[2][k];
                        plusZeroTail = plusZeroTail && IsZero(tail[k]) && !SignBit(tail[k]);
                    }
                    const double rowTerm0 = y * m10;
                    const double rowTerm1 = y * m11;
                    constexpr double kBound = TColumnTerms::kTermBound;
                    quickRow = plusZeroTail && std::fabs(rowTerm0) < kBound && std::fabs(rowTerm1) < kBound &&
                               std::fabs(y * m12) < kBound;
                    rowPixelX = scaleX * rowTerm0;
                    rowPixelY = shiftY - scaleY * rowTerm1;
                    quickX.Set(scaleX, shiftX, rowTerm0);
                    quickY.Set(scaleY, shiftY, rowTerm1);
                }
            }
            s_.SourcePoint.y = y;

            if (fastRow && c.fast) {
                // The second step of each sum, y * M[1][k] added to the first.
                const double t0 = RoundToDouble(c.a[0] + Extended(y) * m10);
                const double t1 = RoundToDouble(c.a[1] + Extended(y) * m11);
                const double t2 = RoundToDouble(c.a[2] + Extended(y) * m12);
                // The third, z * M[2][k]: for the program's matrix and z = 0
                // it is +0, and t + 0 is t but for -0 (which an underflow can
                // give), which becomes +0. Written out, not as a loop over
                // the three (LastStepOfSums): the scan's inner step, whose
                // speed the loop costs a third.
                double o0, o1, o2;
                if (plusZeroTail) {
                    o0 = PlusZero(t0);
                    o1 = PlusZero(t1);
                    o2 = PlusZero(t2);
                } else {
                    o0 = RoundToDouble(t0 + tail[0]);
                    o1 = RoundToDouble(t1 + tail[1]);
                    o2 = RoundToDouble(t2 + tail[2]);
                }
                if (std::isfinite(o0) && std::isfinite(o1) && std::isfinite(o2)) {
                    s_.TargetPoint.x = o0;
                    s_.TargetPoint.y = o1;
                    s_.TargetPoint.z = o2;
                    const std::int32_t X = RoundToInt32(Extended(scaleX) * o0 + shiftX);
                    const std::int32_t Y = RoundToInt32(shiftY - Extended(scaleY) * o1);
                    if constexpr (Observer::kWatches)
                        Watch(s_, obs_, TPoint{X, Y});
                    if (X >= 0 && X < imageWidth && Y >= 0 && Y < imageHeight)
                        s_.PutPixelRGB(TPoint{X, Y}, kPlotRed, kPlotGreen, kPlotBlue);
                    lastWasRead = column == width - 1;
                    ++column;
                    continue;
                }
            }
            s_.VectorTimesMatrix(s_.SourcePoint, M_, s_.TargetPoint);
            if constexpr (Observer::kWatches)
                Watch(s_, obs_, TPoint{s_.WorldToPixelX(s_.TargetPoint.x), s_.WorldToPixelY(s_.TargetPoint.y)});
            s_.PlotWorldPoint(s_.TargetPoint, kPlotRed, kPlotGreen, kPlotBlue);
            lastWasRead = column == width - 1;
            ++column;
        }
        if constexpr (!Observer::kWatches)
            settlePending();
        if (!lastWasRead) {
            // The row's last read was of a white pixel.
            s_.LinePtr = line;
            s_.Red = s_.Green = s_.Blue = 255;
        }
    }

    TDrawingSurface &s_;
    const TMatrix3 &M_;
    Observer obs_;
    TColumnTerms columns_;
};

} // namespace

void ScanAndRotate(TDrawingSurface &s, const TMatrix3 &M, TCommandHost &host, TScanObserver *observer)
{
    const int height = s.ImageHeight();
    if (observer)
        TScan<TForwardObserver>(s, M, TForwardObserver{*observer}).Run(host, 0, height);
    else
        TScan<TNoObserver>(s, M, TNoObserver{}).Run(host, 0, height);
}

void ScanRows(TDrawingSurface &s, const TMatrix3 &M, int firstRow, int endRow, TCommandHost &host,
              TScanObserver *observer)
{
    // A scan keeps nothing from one row to the next but what it can work out
    // again (the cached columns are checked at every row), so the parts in
    // order leave what one whole scan leaves.
    if (observer)
        TScan<TForwardObserver>(s, M, TForwardObserver{*observer}).Run(host, firstRow, endRow);
    else
        TScan<TNoObserver>(s, M, TNoObserver{}).Run(host, firstRow, endRow);
}

} // namespace rotation
