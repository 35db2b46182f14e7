// The magnified views of an explained pixel: the picture around it, cell by
// cell, with every rotated point that lands there drawn as a dot at its
// exact place (a hole is a cell without a dot, a pixel written twice a cell
// with two), and the picture around the pixel it came from.
#pragma once

#include "core/explanation.h"

#include <QImage>
#include <QString>

#include <utility>
#include <vector>

class QPainter;
class QPoint;

namespace rotation::qt {

// A view shows the pixels within kViewRadius of its centre, 17 x 17.
inline constexpr int kViewRadius = 8;
inline constexpr int kViewSide = 2 * kViewRadius + 1;

struct TMagnifiedView {
    TPoint Centre;                   // the pixel in the middle, framed
    std::vector<TCarriedPoint> Dots; // rotated points drawn where they lie
    std::vector<TPoint> Marked;      // the sources whose dots are drawn larger
    bool Cross = false;              // an exact point marked with a cross:
    double CrossX = 0;               // in pixel coordinates (a pixel's centre
    double CrossY = 0;               // is the whole number)
    QString Caption;
};

// The two views of an explanation: the pixel with the rotated points around
// it (those that land on it, or for a hole those of the sources around the
// pixel it comes from, drawn larger); and the pixel of the last write's
// source, or for a hole the pixel the inverse scan reads, with the hole's
// own point turned back marked by a cross. The second is empty (no caption)
// for a pixel that neither the scan wrote nor turns back onto anything.
std::pair<TMagnifiedView, TMagnifiedView> ExplanationViews(const TPixelExplainer &explainer,
                                                           const TPixelExplanation &explanation);

// Paints a view with its top-left corner at `topLeft`, each pixel a square of
// `cell` device-independent pixels: the picture's colours, grid lines, the
// dots, the frame and the cross (not the caption).
void PaintMagnifiedView(QPainter &painter, const QPoint &topLeft, int cell, const TRaster &picture,
                        const TMagnifiedView &view);

// The cell size of the picture below: 20 pixels, 340 a view.
inline constexpr int kPictureCell = 20;

// Both views side by side, each under its caption, and a line that says what
// the marks are: the --explain-picture of the renderer.
QImage ExplanationPicture(const TPixelExplainer &explainer, const TPixelExplanation &explanation);

} // namespace rotation::qt
