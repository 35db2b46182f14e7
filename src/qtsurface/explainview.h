// The magnified views of an explained pixel (explanation.h says what they
// show), painted with QPainter: the picture around the pixel, cell by cell,
// with every rotated point that lands there drawn as a dot at its exact
// place (a hole is a cell without a dot, a pixel written twice a cell with
// two), and the picture around the pixel it came from.
#pragma once

#include "core/explanation.h"
#include "core/explanationfigure.h"

#include <QImage>

class QPainter;
class QPoint;

namespace rotation::qt {

// Paints a view with its top-left corner at `topLeft`, each pixel a square of
// `cell` device-independent pixels: the picture's colours, grid lines, the
// dots, the frame and the cross (not the caption).
void PaintMagnifiedView(QPainter &painter, const QPoint &topLeft, int cell, const TRaster &picture,
                        const TMagnifiedView &view);

// A view's caption above it, as the painter's text.
QString Caption(const TMagnifiedView &view);

// The cell size of the picture below: 20 pixels, 340 a view
// (explanationfigure.h lays the picture out).
inline constexpr int kPictureCell = kFigureLayout.Cell;

// Both views side by side, each under its caption, and a line that says what
// the marks are: the --explain-picture of the renderer.
// At `scale` times, every mark drawn at that size (as sharp as at 1x).
QImage ExplanationPicture(const TPixelExplainer &explainer, const TPixelExplanation &explanation, int scale = 1);

} // namespace rotation::qt
