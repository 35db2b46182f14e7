// The rotation by three shears: each pass moves a whole row, or a whole
// column, by one whole number of pixels, so that each pass, and so the
// rotation, is a one-to-one map of the pixel grid: nothing is lost or
// written twice on the way, and the rotation by the negated angle undoes it
// pixel for pixel.
//
// About the world origin, which lies at pixel coordinates (ShiftX, ShiftY)
// (not on a pixel's centre), with the picture's pixels square (the world
// window keeps the picture's aspect):
//
//   - the angle in degrees is split exactly into whole quarter turns q and a
//     rest r of at most 45 degrees either way (remquo, which is exact);
//   - a quarter turn moves every pixel by one offset: 90 degrees takes
//     (column, row) to (row + dx, dy - column) with dx = round(ShiftX -
//     ShiftY), dy = round(ShiftX + ShiftY); -90 degrees is its inverse;
//     180 degrees takes it to (round(2 ShiftX) - column, round(2 ShiftY) - row);
//   - the rest r, in radians by DegreesToRadians, gives s = sin r and
//     t = tan(r/2) = s / (1 + cos r), extended; then
//       pass 1: every row y moves right by round(-t (ShiftY - y)) columns,
//       pass 2: every column x moves up by round(s (x - ShiftX)) rows,
//       pass 3: pass 1 again;
//     each shift rounded once for its whole row or column, ties to even, so
//     the shift of -r is exactly minus the shift of r.
//
// The quarter turn comes first for a positive angle and last for a negative
// one, so that the rotation by -a is the rotation by a undone step by step.
// Everything is computed in the extended arithmetic of fpu.h, the same bits
// on every back end.
#pragma once

#include "core/fpu.h"
#include "core/raster.h"
#include "core/scanhost.h"

#include <cstdint>
#include <vector>

namespace rotation {

class TDrawingSurface;

// A pixel position that may lie outside the picture (and the int32 range).
struct TGridPoint {
    std::int64_t X = 0;
    std::int64_t Y = 0;
    bool operator==(const TGridPoint &o) const { return X == o.X && Y == o.Y; }
    bool operator!=(const TGridPoint &o) const { return !(*this == o); }
};

// How one source pixel was carried, step by step, for the explanation.
struct TShearTrace {
    TGridPoint Source;
    TGridPoint Turned; // after the quarter turns (first or last, see above)
    TGridPoint AfterPass[3];
    Extended Unrounded[3]; // each pass's shift of this pixel's row or column, before rounding
    std::int64_t Shift[3] = {};
    TGridPoint Target; // where the rotation put it
};

class TShearScan {
public:
    // The passes for the angle (in degrees) about the world origin at pixel
    // coordinates (originX, originY), for a picture of width x height.
    TShearScan(double degrees, double originX, double originY, int width, int height);

    int QuarterTurns() const { return quarter_; } // -1, 0, 1 or 2
    bool QuarterFirst() const { return quarterFirst_; }
    double RestDegrees() const { return restDegrees_; }
    Extended Sin() const { return s_; }
    Extended MinusTan() const { return minusT_; }

    // Where the rotation carries a pixel, and back (exact inverses).
    TGridPoint Map(TGridPoint p) const;
    TGridPoint Unmap(TGridPoint p) const;
    TShearTrace Trace(TGridPoint source) const;

    // The shift of pass 1 or 3 for row y, and of pass 2 for column x.
    std::int64_t RowShift(std::int64_t y) const;
    std::int64_t ColumnShift(std::int64_t x) const;

private:
    TGridPoint Quarter(TGridPoint p, int q) const;
    Extended UnroundedRowShift(std::int64_t y) const;
    Extended UnroundedColumnShift(std::int64_t x) const;
    TGridPoint Shears(TGridPoint p) const;
    TGridPoint Unshears(TGridPoint p) const;

    int quarter_ = 0;
    bool quarterFirst_ = true;
    double restDegrees_ = 0;
    double originX_ = 0;
    double originY_ = 0;
    std::int64_t dx_ = 0, dy_ = 0, hx_ = 0, hy_ = 0; // the quarter turns' offsets
    Extended s_;
    Extended minusT_;
    // The shifts of the rows and columns the turn-back of the picture's
    // pixels meets, worked out once: [first, first + size).
    std::int64_t rowFirst_ = 0;
    std::vector<std::int64_t> rowShifts_;
    std::int64_t columnFirst_ = 0;
    std::vector<std::int64_t> columnShifts_;
};

// The shears' scan, rows [firstRow, endRow) of the picture: every pixel whose
// source (Unmap) lies in the picture and is non-white in `before` becomes
// dark red. The observer hears, in the part with the first row, Reads(source)
// and Plotted(target, false, false) for every non-white source whose target
// falls outside the picture; then for every pixel painted, Reads(source) and
// Plotted(pixel, true, wasNonWhite).
void ShearRows(TDrawingSurface &surface, const TShearScan &shear, const TRaster &before, int firstRow, int endRow,
               TCommandHost &host, TScanObserver *observer = nullptr);

} // namespace rotation
