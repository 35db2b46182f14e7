// Which pixels the exact rotation covers, pixel after pixel of a whole
// picture: CoveredByTheRotation (explanation.h) with the same answer for
// every pixel, at a fraction of its cost. The holes of a scan are counted
// with it, where every pixel of the picture is turned back.
#pragma once

#include "core/fpu.h"
#include "core/surface.h"
#include "core/types.h"

#include <cfloat>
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
        // For a pixel of the row and of a column worked out already, the
        // rough look mostly decides.
        if (fast_ && rowKnown_ && pixel.Y == row_ && !rowFault_ && pixel.X >= 0 &&
            static_cast<std::size_t>(pixel.X) < columns_.size()) {
            const TColumn &c = columns_[static_cast<std::size_t>(pixel.X)];
            if (c.known && !c.fault) {
                const int rough = RoughAnswer(c);
                if (rough >= 0)
                    return rough != 0;
            }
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

    // The pixel worked out roughly, in doubles, where the exact working
    // differs by less than a margin far beyond it: each of the few roundings
    // of either is within 2^-53 of the largest magnitude on the way, and
    // 2^-40 of that is thousands of them. A point outside the box around
    // the ink by more than the margin and a pixel is not covered (0); a
    // point nearer the middle of a pixel than the margin allows the exact
    // one to leave rounds to that pixel, and covers what it holds (1).
    // Anything else is for the exact working (-1): near the edge of a
    // pixel, near the double range, the third component's sum not 0, or
    // anything not finite (the margin is then infinite or NaN).
    int RoughAnswer(const TColumn &c)
    {
        const double scaleX = surface_.ScaleX;
        const double shiftX = surface_.ShiftX;
        const double scaleY = surface_.ScaleY;
        const double shiftY = surface_.ShiftY;
        const double u0 = c.a[0] + rowApprox_[0];
        const double u1 = c.a[1] + rowApprox_[1];
        const double px = scaleX * u0 + shiftX;
        const double py = shiftY - scaleY * u1;
        const double ex =
            (std::fabs(scaleX) * (std::fabs(c.a[0]) + std::fabs(rowApprox_[0])) + std::fabs(shiftX)) * 0x1p-40 +
            0x1p-1000;
        const double ey =
            (std::fabs(scaleY) * (std::fabs(c.a[1]) + std::fabs(rowApprox_[1])) + std::fabs(shiftY)) * 0x1p-40 +
            0x1p-1000;
        if (px + ex + 1 < inkLeft_ || px - ex - 1 > inkRight_ || py + ey + 1 < inkTop_ || py - ey - 1 > inkBottom_)
            return 0;
        // (The rounding below needs doubles worked out as doubles, not
        // wider, as on the x87 unit of 32-bit x86.)
        if (FLT_EVAL_METHOD != 0 || thirdCanOverflow_ || !(std::fabs(u0) < 0x1p1000) ||
            !(std::fabs(u1) < 0x1p1000) || !(std::fabs(px) < 0x1p40) || !(std::fabs(py) < 0x1p40))
            return -1;
        // The nearest integers, ties to even, in the doubles' own rounding.
        const double rx = (px + 0x1.8p52) - 0x1.8p52;
        const double ry = (py + 0x1.8p52) - 0x1.8p52;
        if (!(std::fabs(px - rx) < 0.5 - ex) || !(std::fabs(py - ry) < 0.5 - ey))
            return -1;
        const int X = static_cast<int>(rx);
        const int Y = static_cast<int>(ry);
        return InkAt(X, Y) ? 1 : 0;
    }

    // Whether the pixel lies in the picture and in `before`, and is not
    // white there.
    bool InkAt(int X, int Y)
    {
        if (X < 0 || X >= surface_.ImageWidth() || Y < 0 || Y >= surface_.ImageHeight() || X >= before_.Width() ||
            Y >= before_.Height())
            return false;
        const TInk &ink = Ink(Y);
        if (X < ink.First || X >= ink.End)
            return false;
        return !IsWhitePixel(before_.ScanLine(Y) + 3 * static_cast<std::ptrdiff_t>(X));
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
