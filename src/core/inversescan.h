// The inverse scan: the textbook cure for the holes of the program's scan,
// for comparison (the renderer's --method inverse).
//
// Where the program's scan carries every non-white pixel forward to the
// pixel its rotated point falls on, this one asks every pixel where it came
// from: pixel (x, y), row by row, is taken to the world, (PixelToWorldX(x),
// PixelToWorldY(y), 0), multiplied by the matrix of the negated angle, and
// mapped back to a pixel; if that pixel lies in the picture and is
// non-white in the picture as it stood before the scan, pixel (x, y)
// becomes dark red. Every pixel reached by the exact rotation is painted,
// so there are no holes, and reads come only from the copy, so nothing is
// rotated twice.
#pragma once

#include "core/productsteps.h"
#include "core/types.h"

#include <cstdint>
#include <exception>
#include <vector>

namespace rotation {

class TCommandHost;
class TDrawingSurface;
class TRaster;
class TScanObserver;

// Paints dark red every pixel whose source under M is non-white in the
// picture as it stood before the scan. M is the matrix of RotationMatrix for
// the negated angle in radians. The host is told after every row, as by the
// program's scan. The observer hears Plotted(pixel, true, wasNonWhite) for every
// pixel painted and nothing else. Errors of the mapping pass to the caller
// at the pixel where they arise, the rows before painted.
void InverseScan(TDrawingSurface &surface, const TMatrix3 &M, TCommandHost &host,
                 TScanObserver *observer = nullptr);

// Rows [firstRow, endRow) of that scan, reading the picture before the scan
// from `before`: the parts in order leave what one InverseScan leaves.
void InverseRows(TDrawingSurface &surface, const TRaster &before, const TMatrix3 &M, int firstRow, int endRow,
                 TCommandHost &host, TScanObserver *observer = nullptr);

// Every pixel of a row turned back: for column x of the row, the pixel
// (WorldToPixelX(o.x), WorldToPixelY(o.y)) where o is VectorTimesMatrix of
// (PixelToWorldX(x), PixelToWorldY(row), 0) and M, the same bits as those
// calls give, at about the cost of the products alone: each column's world x
// and first products are worked out once, the row's world y once, and the
// rest is done unchecked where no check can fire (finite doubles in), with
// the checked calls taken for a pixel where anything is not finite, so that
// every fault is raised at its own pixel and step. For the inverse scan, and
// for whoever needs every pixel's turned-back source (the counts).
class TTurnBack {
public:
    TTurnBack(const TDrawingSurface &surface, const TMatrix3 &M);

    // The sources of columns 0 to width - 1 of the row into `sources`.
    // Returns the columns done: all of them, or, when a pixel's mapping
    // raises, the columns before it, with the error in `fault`.
    int Row(int row, int width, std::vector<TPoint> &sources, std::exception_ptr &fault);

private:
    const TDrawingSurface &s_;
    TMatrix3 M_;
    TColumnTerms columns_;
};

} // namespace rotation
