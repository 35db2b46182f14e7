/*
 * Rotates whole pixels by a quarter turn and three shears whose shifts are rounded to whole
 * numbers, so that every step can be undone exactly. The constructor splits the angle and
 * tabulates the shifts; Map carries a source to its target, Unmap takes the same steps backwards,
 * and Trace records them one by one. ShearRows turns each target pixel back with Unmap and paints
 * it when its source had ink before the scan.
 */
#include "core/shearscan.h"

#include "core/command.h"

#include <cmath>
#include <cstdlib>

namespace rotation {

namespace {

std::int64_t Rounded(Extended v)
{
    return RoundToInt32(v);
}

} // namespace

TShearScan::TShearScan(double degrees, double originX, double originY, int width, int height)
    : originX_(originX), originY_(originY)
{
    // The remainder is exact whatever the size of the angle, and the
    // quotient's sign and lowest bits are all the quarter turns need.
    int quotient = 0;
    // The remainder lies within -45 to 45 degrees, which keeps the shears small: 120 gives
    // quotient 1 and rest 30, 135 gives 2 and -45 (a tie goes to the even quotient).
    restDegrees_ = std::remquo(degrees, 90.0, &quotient);
    const int q = quotient % 4; // -3 .. 3, the sign of the angle
    // Three quarter turns one way are one the other way, and two are the same either way, so -1,
    // 0, 1 and 2 cover every case: 270 degrees gives 3, hence -1.
    quarter_ = q == 3 ? -1 : q == -3 ? 1 : q == -2 ? 2 : q;
    // A positive angle turns the quarter first and a negative one last. The negated angle thus
    // takes the steps in reverse order, as undoing the rotation requires.
    quarterFirst_ = degrees > 0;
    // Rounded once and shared by both directions of the quarter turn, so a fractional origin
    // cannot make turning and turning back disagree.
    dx_ = Rounded(Sub(originX, originY));
    dy_ = Rounded(Add(originX, originY));
    hx_ = Rounded(Add(originX, originX));
    hy_ = Rounded(Add(originY, originY));

    const double radians = DegreesToRadians(restDegrees_);
    s_ = Sine(radians);
    // This is minus the tangent of half the rest angle. The divisor stays above 1.7, as the cosine
    // of at most 45 degrees is at least 0.7.
    minusT_ = -Div(s_, Add(Extended(1.0), Cosine(radians)));

    // Every shift the turn-back of the picture's pixels can meet: a pass
    // moves a pixel by less than its distance from the origin, so this
    // margin holds them all (a shift beyond it is worked out when asked).
    const std::int64_t margin =
        3 * (static_cast<std::int64_t>(std::fabs(originX) + std::fabs(originY)) + width + height) + 4;
    rowFirst_ = -margin;
    columnFirst_ = -margin;
    // For a 500 x 500 picture with its origin at (250, 250) the margin is 4504, so the table has
    // 9508 entries and row 0 is at index 4504.
    rowShifts_.resize(static_cast<std::size_t>(height + 2 * margin));
    columnShifts_.resize(static_cast<std::size_t>(width + 2 * margin));
    for (std::size_t i = 0; i < rowShifts_.size(); ++i)
        rowShifts_[i] = Rounded(UnroundedRowShift(rowFirst_ + static_cast<std::int64_t>(i)));
    // The origin, s_ and minusT_ must be set before these loops, which read them through the
    // unrounded shifts.
    for (std::size_t i = 0; i < columnShifts_.size(); ++i)
        columnShifts_[i] = -Rounded(UnroundedColumnShift(columnFirst_ + static_cast<std::int64_t>(i)));
}

Extended TShearScan::UnroundedRowShift(std::int64_t y) const
{
    return Mul(minusT_, Sub(originY_, Extended(static_cast<double>(y))));
}

Extended TShearScan::UnroundedColumnShift(std::int64_t x) const
{
    return Mul(s_, Sub(Extended(static_cast<double>(x)), originX_));
}

std::int64_t TShearScan::RowShift(std::int64_t y) const
{
    const std::int64_t i = y - rowFirst_;
    if (i >= 0 && i < static_cast<std::int64_t>(rowShifts_.size()))
        return rowShifts_[static_cast<std::size_t>(i)];
    // Uses the formula that filled the table, so a shift does not depend on whether its row lies
    // within the margin.
    return Rounded(UnroundedRowShift(y));
}

std::int64_t TShearScan::ColumnShift(std::int64_t x) const
{
    const std::int64_t i = x - columnFirst_;
    if (i >= 0 && i < static_cast<std::int64_t>(columnShifts_.size()))
        return columnShifts_[static_cast<std::size_t>(i)];
    return -Rounded(UnroundedColumnShift(x));
}

// Cases 1 and -1 undo each other: (x, y) goes to (y + dx_, dy_ - x), and -1 brings that back to
// (x, y).
TGridPoint TShearScan::Quarter(TGridPoint p, int q) const
{
    switch (q) {
    case 1:
        return TGridPoint{p.Y + dx_, dy_ - p.X};
    case -1:
        return TGridPoint{dy_ - p.Y, p.X - dx_};
    case 2:
        return TGridPoint{hx_ - p.X, hy_ - p.Y};
    default:
        return p;
    }
}

// Each pass changes one coordinate by a shift that depends only on the other, so no two points can
// meet, whatever the rounding.
TGridPoint TShearScan::Shears(TGridPoint p) const
{
    p.X += RowShift(p.Y);
    p.Y += ColumnShift(p.X);
    p.X += RowShift(p.Y);
    return p;
}

TGridPoint TShearScan::Unshears(TGridPoint p) const
{
    // The shift is looked up by the coordinate the matching forward pass left unchanged, so
    // exactly the same number is taken off again.
    p.X -= RowShift(p.Y);
    p.Y -= ColumnShift(p.X);
    p.X -= RowShift(p.Y);
    return p;
}

TGridPoint TShearScan::Map(TGridPoint p) const
{
    return quarterFirst_ ? Shears(Quarter(p, quarter_)) : Quarter(Shears(p), quarter_);
}

TGridPoint TShearScan::Unmap(TGridPoint p) const
{
    // A half turn is its own inverse. Negating it would give -2, which Quarter does not know and
    // would return unturned.
    const int undo = quarter_ == 2 ? 2 : -quarter_;
    return quarterFirst_ ? Quarter(Unshears(p), undo) : Unshears(Quarter(p, undo));
}

// Repeats the steps of Map in the same order, so Target equals Map(source); a change to one must
// be made in the other.
TShearTrace TShearScan::Trace(TGridPoint source) const
{
    TShearTrace t;
    t.Source = source;
    TGridPoint p = quarterFirst_ ? Quarter(source, quarter_) : source;
    // Recorded in either order of steps; the passes start from p, which is turned already only
    // when the quarter comes first.
    t.Turned = Quarter(source, quarter_);
    t.Unrounded[0] = UnroundedRowShift(p.Y);
    t.Shift[0] = RowShift(p.Y);
    p.X += t.Shift[0];
    t.AfterPass[0] = p;
    // Pass 2 moves up by the rounded product: down the rows by its negation.
    t.Unrounded[1] = UnroundedColumnShift(p.X);
    t.Shift[1] = ColumnShift(p.X);
    p.Y += t.Shift[1];
    t.AfterPass[1] = p;
    t.Unrounded[2] = UnroundedRowShift(p.Y);
    t.Shift[2] = RowShift(p.Y);
    p.X += t.Shift[2];
    t.AfterPass[2] = p;
    t.Target = quarterFirst_ ? p : Quarter(p, quarter_);
    return t;
}

void ShearRows(TDrawingSurface &s, const TShearScan &shear, const TRaster &before, int firstRow, int endRow,
               TCommandHost &host, TScanObserver *observer)
{
    const int width = s.ImageWidth();
    const int height = s.ImageHeight();
    auto inPicture = [&](TGridPoint p) { return p.X >= 0 && p.X < width && p.Y >= 0 && p.Y < height; };
    auto nonWhite = [](const TRaster &r, TGridPoint p) {
        return !IsWhitePixel(r.ScanLine(static_cast<int>(p.Y)) + 3 * static_cast<std::ptrdiff_t>(p.X));
    };
    // Sources carried outside have no target row to be reported with, so they are all reported
    // with the part that starts at row 0. A scan run in parts thus counts each of them once.
    if (observer && firstRow == 0 && endRow > 0) {
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) {
                const TGridPoint source{column, row};
                if (!nonWhite(before, source))
                    continue;
                const TGridPoint target = shear.Map(source);
                if (inPicture(target))
                    continue;
                observer->Reads(TPoint{column, row});
                observer->Plotted(TPoint{static_cast<std::int32_t>(target.X), static_cast<std::int32_t>(target.Y)},
                                  false, false);
            }
    }
    for (int row = firstRow; row < endRow; ++row) {
        for (int column = 0; column < width; ++column) {
            const TGridPoint source = shear.Unmap(TGridPoint{column, row});
            // The bounds test must come first, because nonWhite reads the picture's memory at that
            // point. A target without an inked source keeps its colour.
            if (!inPicture(source) || !nonWhite(before, source))
                continue;
            const TPoint target{column, row};
            if (observer) {
                observer->Reads(TPoint{static_cast<std::int32_t>(source.X), static_cast<std::int32_t>(source.Y)});
                // Has to be asked before the pixel is painted below, or every target would be
                // reported as non-white.
                observer->Plotted(target, true, nonWhite(s.Bitmap, TGridPoint{column, row}));
            }
            s.PutPixelRGB(target, kPlotRed, kPlotGreen, kPlotBlue);
        }
        host.RowFinished(row);
    }
}

} // namespace rotation
