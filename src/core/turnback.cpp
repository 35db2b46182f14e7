#include "core/turnback.h"

#include "core/explanation.h"
#include "core/surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rotation {

// The plain turn-back (Carry in explanation.cpp) does each step checked: the
// world point, each sum of the product, stored to double at every step, the
// mapping to pixels and their rounding, any fault leaving the pixel
// uncovered. Here the world x of a column and the world y of a row are
// worked out once, by the surface itself (so their faults are its own), and
// with the world x the first step of each sum. The rest runs unchecked on
// the extended values, with the same roundings: with finite doubles in, no
// product or sum leaves the extended range or is NaN, so the one fault left
// is an overflow in a store to double, which shows as an infinity in the
// finished component (an infinite step stays infinite through the finite
// ones after it); and a pixel coordinate beyond the int32 range, where the
// plain rounding faults, lies outside the picture all the same. A surface
// or matrix with anything not finite takes the plain turn-back.

namespace {

bool AllFF(const std::uint8_t *p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v == ~std::uint64_t{0};
}

// v rounded as RoundToInt32 rounds it, where that does not fault; false
// where it would.
bool RoundInRange(Extended v, std::int32_t &n)
{
    if (!(v >= Extended(-2147483648.5) && v < Extended(2147483647.5)))
        return false;
    n = RoundToInt32(v);
    return true;
}

} // namespace

TTurnBackCoverage::TTurnBackCoverage(const TDrawingSurface &surface, const TMatrix3 &back, const TRaster &before)
    : surface_(surface), back_(back), before_(before),
      fast_(AllFinite(back) && std::isfinite(surface.ScaleX) && std::isfinite(surface.ShiftX) &&
            std::isfinite(surface.ScaleY) && std::isfinite(surface.ShiftY)),
      thirdCanOverflow_(back.M[0][2] != 0 || back.M[1][2] != 0),
      columns_(fast_ ? static_cast<std::size_t>(std::max(surface.ImageWidth(), 0)) : 0),
      ink_(fast_ ? static_cast<std::size_t>(before.Height()) : 0)
{
    // The box around all the ink of `before`, for the quick look of Covers.
    for (int y = 0; y < static_cast<int>(ink_.size()); ++y) {
        const TInk &ink = Ink(y);
        if (ink.First == ink.End)
            continue;
        inkTop_ = std::min(inkTop_, static_cast<double>(y));
        inkBottom_ = std::max(inkBottom_, static_cast<double>(y));
        inkLeft_ = std::min(inkLeft_, static_cast<double>(ink.First));
        inkRight_ = std::max(inkRight_, static_cast<double>(ink.End - 1));
    }
}

void TTurnBackCoverage::StartRow(int row)
{
    rowKnown_ = true;
    row_ = row;
    rowFault_ = false;
    try {
        y_ = surface_.PixelToWorldY(row);
        rowFault_ = !std::isfinite(y_); // as for x
        for (int k = 0; k < 3; ++k)
            rowProduct_[k] = Extended(y_) * back_.M[1][k];
        rowApprox_[0] = RoundToDouble(rowProduct_[0]);
        rowApprox_[1] = RoundToDouble(rowProduct_[1]);
    } catch (const EMathError &) {
        ResetFloatingPointState();
        rowFault_ = true;
    }
}

TTurnBackCoverage::TColumn &TTurnBackCoverage::Column(int column)
{
    TColumn &c = columns_[static_cast<std::size_t>(column)];
    if (!c.known) {
        c.known = true;
        try {
            const double x = surface_.PixelToWorldX(column);
            // (never the case: a finite window gives a finite x or a fault;
            // an infinite one would fault or give NaN on the way)
            c.fault = !std::isfinite(x);
            for (int k = 0; k < 3; ++k)
                c.a[k] = RoundToDouble(Extended(0.0) + Extended(x) * back_.M[0][k]);
        } catch (const EMathError &) {
            ResetFloatingPointState();
            c.fault = true;
        }
    }
    return c;
}

bool TTurnBackCoverage::CoversExactly(TPoint pixel)
{
    if (!fast_ || pixel.X < 0 || static_cast<std::size_t>(pixel.X) >= columns_.size())
        return CoveredByTheRotation(surface_, back_, before_, pixel);
    // The plain turn-back works out x before y: a pixel where both fault
    // is uncovered either way.
    const TColumn &c = Column(pixel.X);
    if (!rowKnown_ || pixel.Y != row_)
        StartRow(pixel.Y);
    if (c.fault || rowFault_)
        return false;
    // The second step of each sum, y * back[1][k] (the same product for
    // the whole row). The third adds z * back[2][k] with z = 0, as the
    // inverse scan takes it: a zero, which leaves the sum as it is but for
    // the sign of a zero sum, and a pixel coordinate of -0 rounds as one of
    // +0. So the third step can change nothing that is looked at, and the
    // third component only matters where its sum can overflow.
    const double t0 = RoundToDouble(c.a[0] + rowProduct_[0]);
    const double t1 = RoundToDouble(c.a[1] + rowProduct_[1]);
    if (thirdCanOverflow_ && !std::isfinite(RoundToDouble(c.a[2] + rowProduct_[2])))
        return false;
    // An overflow in the first two sums is an infinity here, which the
    // mapping keeps infinite (or makes NaN, times a zero scale): out of the
    // int32 range either way.
    std::int32_t X = 0;
    std::int32_t Y = 0;
    if (!RoundInRange(Extended(surface_.ScaleX) * t0 + surface_.ShiftX, X) ||
        !RoundInRange(Extended(surface_.ShiftY) - Extended(surface_.ScaleY) * t1, Y))
        return false;
    return InkAt(X, Y);
}

namespace {

// Narrows [first, end) to where `holds` is true, `holds` being monotone over
// the columns [0, width): true up to a column and false from there, or the
// other way round, or the same throughout.
template <class Predicate>
void Narrow(int width, int &first, int &end, Predicate holds)
{
    if (width <= 0)
        return;
    const bool left = holds(0);
    if (left == holds(width - 1)) {
        if (!left)
            first = end = 0;
        return;
    }
    int lo = 0; // holds(lo) == left
    int hi = width - 1;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (holds(mid) == left ? lo : hi) = mid;
    }
    if (left)
        end = std::min(end, hi);
    else
        first = std::max(first, hi);
    if (first > end)
        first = end;
}

} // namespace

// The rough pixel of RoughAnswer moves one way along a row: the world x
// of the columns does, and each step after it keeps the order (a product by
// a constant, a sum with one, each rounding). So for each edge of the box
// around the ink the columns beyond it are those on one side of one
// column, found by halving; with one margin for all the columns, from the
// largest of their first steps, wider than each one's own.
TTurnBackCoverage::TColumnSpan TTurnBackCoverage::ColumnsThatMayCover(int row)
{
    const int width = std::max(surface_.ImageWidth(), 0);
    if (!fast_)
        return TColumnSpan{0, width};
    if (!columnsChecked_) {
        columnsChecked_ = true;
        monotone_ = true;
        for (int x = 0; x < width; ++x) {
            const TColumn &c = Column(x);
            monotone_ = monotone_ && !c.fault && std::isfinite(c.a[0]) && std::isfinite(c.a[1]);
            for (int k = 0; k < 2; ++k)
                largestStep_[k] = std::max(largestStep_[k], std::fabs(c.a[k]));
        }
    }
    if (!monotone_)
        return TColumnSpan{0, width};
    if (!rowKnown_ || row != row_)
        StartRow(row);
    if (rowFault_)
        return TColumnSpan{0, 0};
    const double scaleX = surface_.ScaleX;
    const double shiftX = surface_.ShiftX;
    const double scaleY = surface_.ScaleY;
    const double shiftY = surface_.ShiftY;
    const double mx =
        (std::fabs(scaleX) * (largestStep_[0] + std::fabs(rowApprox_[0])) + std::fabs(shiftX)) * 0x1p-40 + 1;
    const double my =
        (std::fabs(scaleY) * (largestStep_[1] + std::fabs(rowApprox_[1])) + std::fabs(shiftY)) * 0x1p-40 + 1;
    if (!std::isfinite(mx) || !std::isfinite(my))
        return TColumnSpan{0, width};
    const auto px = [&](int x) {
        return scaleX * (columns_[static_cast<std::size_t>(x)].a[0] + rowApprox_[0]) + shiftX;
    };
    const auto py = [&](int x) {
        return shiftY - scaleY * (columns_[static_cast<std::size_t>(x)].a[1] + rowApprox_[1]);
    };
    TColumnSpan span{0, width};
    Narrow(width, span.First, span.End, [&](int x) { return !(px(x) + mx < inkLeft_); });
    Narrow(width, span.First, span.End, [&](int x) { return !(px(x) - mx > inkRight_); });
    Narrow(width, span.First, span.End, [&](int x) { return !(py(x) + my < inkTop_); });
    Narrow(width, span.First, span.End, [&](int x) { return !(py(x) - my > inkBottom_); });
    return span;
}

const TTurnBackCoverage::TInk &TTurnBackCoverage::Ink(int row)
{
    TInk &ink = ink_[static_cast<std::size_t>(row)];
    if (ink.First >= 0)
        return ink;
    // A pixel is white when its three bytes are 255: the first and the last
    // byte of the row that is not tells the first and the last pixel of ink.
    const std::uint8_t *line = before_.ScanLine(row);
    const int bytes = 3 * before_.Width();
    int first = 0;
    while (first + 8 <= bytes && AllFF(line + first))
        first += 8;
    while (first < bytes && line[first] == 0xFF)
        ++first;
    int last = bytes - 1;
    while (last - 8 >= first && AllFF(line + last - 7))
        last -= 8;
    while (last > first && line[last] == 0xFF)
        --last;
    if (first == bytes)
        ink = TInk{0, 0};
    else
        ink = TInk{first / 3, last / 3 + 1};
    return ink;
}

} // namespace rotation
