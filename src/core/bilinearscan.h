// The bilinear scan: the inverse mapping with bilinear interpolation, the
// smooth cure of the holes (the renderer's --method bilinear).
//
// Pixel (x, y) is turned back as by the inverse scan (inversescan.h): to the
// world, (PixelToWorldX(x), PixelToWorldY(y), 0), times the matrix of the
// negated angle, and to pixel coordinates, UnroundedPixelX and
// UnroundedPixelY, not rounded. The four pixels whose centres surround that
// point, (x0, y0) to (x0 + 1, y0 + 1) with x0 and y0 the floors, are its
// sources; each weighs its ink (ink.h) in the picture as it stood before the
// scan (none outside the picture) by the bilinear weights of the point's
// fractions fx = px - x0 and fy = py - y0:
//
//   S = (1 - fy) * ((1 - fx) * k00 + fx * k10) + fy * ((1 - fx) * k01 + fx * k11)
//
// every operation extended and rounded to the 64-bit significand, and the
// coverage S / 255 lays dark red over the pixel as it was before the scan
// (BlendDarkRed, at CoverageLevel). Pixels of coverage level 0 are not
// written. Smooth edges, and a blur of about a pixel.
#pragma once

#include "core/fpu.h"
#include "core/types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace rotation {

class TCommandHost;
class TDrawingSurface;
class TRaster;

// What decided pixel (x, y): the turned-back point in pixel coordinates,
// the four sources (x0 + i, y0 + j) at Source[j][i] with their inks
// (0 .. 255, 0 outside the picture) and weights, and the coverage and its
// level.
struct TBilinearPixel {
    TVector3 World;  // the pixel's point in the world
    TVector3 Turned; // that point turned back, in the world
    Extended PixelX; // the turned-back point in pixel coordinates
    Extended PixelY;
    TPoint Source[2][2];
    int Ink[2][2] = {};
    Extended Weight[2][2];
    Extended Coverage; // S / 255
    std::int32_t Level = 0;
};

// Works pixel (x, y) out as the scan does, from `before`, the weights
// included where all four sources are white (the coverage is then 0).
// Errors of the mapping as for the scan.
TBilinearPixel ExplainBilinearPixel(const TDrawingSurface &surface, const TRaster &before, const TMatrix3 &M,
                                    TPoint pixel);

// The scan over the picture `before` (of the surface's size, with its world
// window) under M, the matrix of RotationMatrix for the negated angle in
// radians, set up once: the terms of every column and, with `nearInk`, the
// table of where the picture's ink is near, which lets the rows pass over
// the pixels far from ink (its cost is a pass over the whole picture: for a
// whole scan, not for a row at a time from a new pass). Keeps no reference
// to `before`: a pass may be kept beside its picture and copied. Rows
// painted in any order or apart give the same picture; the host, if any,
// is told after every row. Errors of the mapping pass to the caller at the
// pixel where they arise, the pixels before painted.
class TBilinearPass {
public:
    TBilinearPass(const TDrawingSurface &surface, const TRaster &before, const TMatrix3 &M, bool nearInk = true);
    // `before` is the picture the pass was set up from.
    void PaintRows(TDrawingSurface &surface, const TRaster &before, int firstRow, int endRow,
                   TCommandHost *host = nullptr) const;
    // Every pixel's coverage, row by row, stored to double: the very value
    // the rows paint by (ExplainBilinearPixel's), 0 where no source holds
    // ink.
    std::vector<double> Coverage(const TDrawingSurface &surface, const TRaster &before) const;

private:
    // visit(column, row, pixel) for every pixel with an inked source.
    template <class Visit>
    void ForEachInked(const TDrawingSurface &surface, const TRaster &before, int firstRow, int endRow,
                      TCommandHost *host, Visit &&visit) const;
    struct TTables;
    TMatrix3 M_;
    std::shared_ptr<const TTables> tables_;
    std::vector<double> columnX_;
    std::vector<double> columnY_;
    double nearScaleX_ = 0;
    double nearScaleY_ = 0;
    std::vector<double> nearColumnX_;
    std::vector<double> nearColumnY_;
};

// The rows [firstRow, endRow) from a pass of their own without the table of
// where ink is near: the setup costs as much as a row, so that a scan a row
// at a time stays linear; a whole scan is faster from one TBilinearPass.
void BilinearRows(TDrawingSurface &surface, const TRaster &before, const TMatrix3 &M, int firstRow, int endRow);

// The whole scan, row by row from the picture as it stands, the host told
// after every row.
void BilinearScan(TDrawingSurface &surface, const TMatrix3 &M, TCommandHost &host);

} // namespace rotation
