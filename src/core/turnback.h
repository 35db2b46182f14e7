// Which pixels the exact rotation covers, pixel after pixel of a whole
// picture: CoveredByTheRotation (explanation.h) with the same answer for
// every pixel, at a fraction of its cost. The holes of a scan are counted
// with it, where every pixel of the picture is turned back.
#pragma once

#include "core/fpu.h"
#include "core/surface.h"
#include "core/types.h"

#include <cmath>
#include <vector>

namespace rotation {

class TTurnBackCoverage {
public:
    // The surface, the matrix and the picture are read, not copied: they
    // must stay as they are while this is used.
    TTurnBackCoverage(const TDrawingSurface &surface, const TMatrix3 &back, const TRaster &before);

    // CoveredByTheRotation(surface, back, before, pixel): the answer is the
    // same for every pixel, fault or none. Fastest row by row, the columns
    // from left to right.
    bool Covers(TPoint pixel)
    {
        // Most pixels turn back far from any ink: for a pixel of the row and
        // of a column worked out already, a quick look rules them out.
        if (fast_ && rowKnown_ && pixel.Y == row_ && !rowFault_ && pixel.X >= 0 &&
            static_cast<std::size_t>(pixel.X) < columns_.size()) {
            const TColumn &c = columns_[static_cast<std::size_t>(pixel.X)];
            if (c.known && !c.fault && OutsideTheInk(c))
                return false;
        }
        return CoversExactly(pixel);
    }

    // The columns [First, End) of a row outside which Covers is false for
    // every pixel of the row: a loop over a whole picture need not ask
    // about the others. All columns where nothing rules them out.
    struct TColumnSpan {
        int First = 0;
        int End = 0;
    };
    TColumnSpan ColumnsThatMayCover(int row);

private:
    struct TColumn {
        bool known = false;
        bool fault = false; // PixelToWorldX faults: nothing in the column is covered
        double a[3] = {};   // the first step of each sum, x * back[0][k]
    };
    // The columns [First, End) of a row of `before` from its first pixel
    // of ink to its last; First is -1 until the row is looked at.
    struct TInk {
        int First = -1;
        int End = 0;
    };
    void StartRow(int row);
    TColumn &Column(int column);
    const TInk &Ink(int row);
    bool CoversExactly(TPoint pixel);

    // The pixel worked out roughly, in doubles, and held against the box
    // around the ink with a margin far beyond the difference from the exact
    // working: each of the few roundings of either is within 2^-53 of the
    // largest magnitude on the way, and 2^-40 of it is thousands of them;
    // one pixel more for the rounding to the pixel. Where anything is not
    // finite the margin is infinite and nothing is ruled out here.
    bool OutsideTheInk(const TColumn &c) const
    {
        const double scaleX = surface_.ScaleX;
        const double shiftX = surface_.ShiftX;
        const double px = scaleX * (c.a[0] + rowApprox_[0]) + shiftX;
        const double mx =
            (std::fabs(scaleX) * (std::fabs(c.a[0]) + std::fabs(rowApprox_[0])) + std::fabs(shiftX)) * 0x1p-40 + 1;
        if (px + mx < inkLeft_ || px - mx > inkRight_)
            return true;
        const double scaleY = surface_.ScaleY;
        const double shiftY = surface_.ShiftY;
        const double py = shiftY - scaleY * (c.a[1] + rowApprox_[1]);
        const double my =
            (std::fabs(scaleY) * (std::fabs(c.a[1]) + std::fabs(rowApprox_[1])) + std::fabs(shiftY)) * 0x1p-40 + 1;
        return py + my < inkTop_ || py - my > inkBottom_;
    }

    const TDrawingSurface &surface_;
    const TMatrix3 &back_;
    const TRaster &before_;
    bool fast_ = false;             // the matrix and the world window are finite
    bool thirdCanOverflow_ = false; // the third component's sum is not 0 throughout
    std::vector<TColumn> columns_;
    // For ColumnsThatMayCover: every column worked out, none faults and its
    // first steps are finite (so that the rough pixel moves one way only
    // along a row); the largest of those steps, for a margin that holds for
    // all columns.
    bool columnsChecked_ = false;
    bool monotone_ = false;
    double largestStep_[2] = {};
    std::vector<TInk> ink_; // a row of `before` each
    bool rowKnown_ = false;
    int row_ = 0;
    bool rowFault_ = false; // PixelToWorldY faults: nothing in the row is covered
    double y_ = 0;
    Extended rowProduct_[3] = {}; // y * back[1][k]
    double rowApprox_[2] = {};    // the first two rounded to double
    // the box around the ink of `before`, inclusive; empty where there is none
    double inkLeft_ = HUGE_VAL;
    double inkRight_ = -HUGE_VAL;
    double inkTop_ = HUGE_VAL;
    double inkBottom_ = -HUGE_VAL;
};

} // namespace rotation
