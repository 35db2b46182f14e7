// Text output on the picture, as the canvas of the drawing window does it.
#pragma once

#include <QRect>
#include <QString>

namespace rotation {
class TDrawingSurface;
}

namespace rotation::qt {

// Draws `text` with the canvas font and font colour so that the top-left
// corner of its first character cell is at pixel (X, Y): the baseline is
// Y + the font's ascent, and the cells (the text's advance by the cell
// height) are first filled with the canvas brush colour. Writes straight
// into the raster and widens its dirty rectangle; returns the cell rectangle
// (which may reach outside the picture).
QRect CanvasTextOut(TDrawingSurface &surface, int X, int Y, const QString &text);

} // namespace rotation::qt
