// The exact rotation: the reference every other method is measured against
// (the renderer's --method exact).
//
// Every pixel of the picture as it stood before the scan is a unit square of
// ink, its ink share (ink.h) spread evenly over it. Each square is carried by
// the rotation exactly, as a square and not as a point: its four corners,
// (X +- 1/2, Y +- 1/2) in pixel coordinates, go to the world, through the
// matrix of the angle and back to pixel coordinates, in one affine map
// worked out with the 64-bit significand and no double stored between (the
// forward scan stores the world point and the rotated point, which moves
// them by up to an ulp of a double). Each pixel of the picture receives the
// ink of every rotated square over it times the area they share, worked out
// by clipping the square to the pixel (a convex polygon cut by the grid
// lines, its area by the shoelace formula), not by sampling; the sum is its
// coverage, which lays dark red over the pixel (BlendDarkRed at
// CoverageLevel). Pixels of coverage level 0 are not written.
#pragma once

#include "core/fpu.h"
#include "core/types.h"

#include <cstdint>
#include <vector>

namespace rotation {

class TCommandHost;
class TDrawingSurface;
class TRaster;

// The ink the exact rotation puts on every pixel of the picture, in [0, 1]
// (a hair beyond where rounded areas add up so): row by row, Width a row.
// Each pixel's sum runs over the sources in row order, each term its ink
// share (Ink / 255) times its area, added in extended and stored to double.
struct TExactCoverage {
    int Width = 0;
    int Height = 0;
    std::vector<double> Ink;

    double At(int x, int y) const
    {
        return Ink[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)];
    }
};

// The coverage of the surface's picture `before` (of the surface's size,
// with the surface's world window) under M, the matrix of RotationMatrix
// for the angle in radians. Only the pixels that each rotated square's
// bounding box touches are visited.
TExactCoverage ExactCoverage(const TDrawingSurface &surface, const TRaster &before, const TMatrix3 &M);

// Paints the rows [firstRow, endRow) from `before` by their coverage.
void ExactRows(TDrawingSurface &surface, const TRaster &before, const TExactCoverage &coverage, int firstRow,
               int endRow);

// The whole method on the picture as it stands, the host told after every
// row.
void ExactScan(TDrawingSurface &surface, const TMatrix3 &M, TCommandHost &host);

// One source's share of a pixel: its ink (1 .. 255) and the area of its
// rotated square over the pixel.
struct TExactShare {
    TPoint Source;
    int Ink = 0;
    Extended Area;
};

// What decided pixel (x, y): the sources whose rotated squares cover some of
// it, in row order, and the coverage and level the scan paints it with (the
// very bits of ExactCoverage's sum). It looks at every inked source's
// corners, but clips only the squares whose bounding box holds the pixel.
struct TExactPixel {
    std::vector<TExactShare> Shares;
    double Coverage = 0;
    std::int32_t Level = 0;
};

TExactPixel ExplainExactPixel(const TDrawingSurface &surface, const TRaster &before, const TMatrix3 &M,
                              TPoint pixel);

} // namespace rotation
