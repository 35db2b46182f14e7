// The program's scan: every non-white pixel carried forward, in place, to
// the pixel its rotated point falls on.
//
// Row by row from the top, column by column from the left, each pixel is
// read through GetPixelRGB; a pixel that is not pure white becomes the world
// point (PixelToWorldX(column), PixelToWorldY(row)), with the z that
// SourcePoint already holds, is multiplied by the matrix (VectorTimesMatrix
// into TargetPoint), and is plotted in dark red (PlotWorldPoint), which drops
// a point outside the picture. The scan reads the picture it writes: a point
// plotted onto a pixel still ahead of it is found non-white there and rotated
// again, and one plotted behind it is not.
#pragma once

namespace rotation {

class TCommandHost;
class TDrawingSurface;
class TScanObserver;
struct TMatrix3;

// Scans the picture with the matrix M as above, leaving the fields (Red,
// Green, Blue, LinePtr, SourcePoint, TargetPoint) as those calls leave them.
// The host is told after every row and may change anything between rows.
// The observer hears Rotating(pixel) for every non-white pixel, then
// Plotted(target, inside, wasNonWhite) for where its point lands. Errors of
// the mapping and of the row access pass to the caller at the pixel where
// they arise, the pixels before it plotted.
void ScanAndRotate(TDrawingSurface &surface, const TMatrix3 &M, TCommandHost &host,
                   TScanObserver *observer = nullptr);

// Rows [firstRow, endRow) of that scan, for a host that shows the picture
// between parts of the scan (the page in a browser): the parts, in order
// over all rows, leave the same picture, fields and errors as one
// ScanAndRotate (and tell an observer what one ScanAndRotate tells it). The
// rows must lie in the picture.
void ScanRows(TDrawingSurface &surface, const TMatrix3 &M, int firstRow, int endRow, TCommandHost &host,
              TScanObserver *observer = nullptr);

} // namespace rotation
