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

namespace rotation {

class TCommandHost;
class TDrawingSurface;
class TScanObserver;
struct TMatrix3;

// Paints dark red every pixel whose source under M is non-white in the
// picture as it stood before the scan. M is the matrix of RotationMatrix for
// the negated angle in radians. The host is told after every row, as by the
// program's scan. The observer hears Plotted(pixel, true, wasNonWhite) for every
// pixel painted and nothing else. Errors of the mapping pass to the caller
// at the pixel where they arise, the rows before painted.
void InverseScan(TDrawingSurface &surface, const TMatrix3 &M, TCommandHost &host,
                 TScanObserver *observer = nullptr);

} // namespace rotation
