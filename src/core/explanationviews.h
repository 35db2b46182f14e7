// The two magnified views of an explained pixel, as every screen draws them
// (the program's explain window, the renderer's figure, the page's panel):
// what they show, how they are painted, and what their marks mean.
#pragma once

#include "core/pixelexplainer.h"

#include <string>
#include <utility>
#include <vector>

namespace rotation {

// The magnified views of an explanation: the pixels within kViewRadius of a
// centre, 17 x 17, each drawn as a cell.
inline constexpr int kViewRadius = 8;
inline constexpr int kViewSide = 2 * kViewRadius + 1;

struct TMagnifiedView {
    TPoint Centre;                   // the pixel in the middle, framed
    std::vector<TCarriedPoint> Dots; // rotated points drawn where they lie
    std::vector<TPoint> Marked;      // the sources whose dots are drawn larger
    bool Cross = false;              // an exact point marked with a cross,
    double CrossX = 0;               // in pixel coordinates (a pixel's
    double CrossY = 0;               // centre is the whole number)
    std::string Caption;             // empty: no view
};

// How the views are painted, on every screen alike (the program's window,
// the renderer's picture, the page's panel): the colours, the marks' sizes
// in cells, and their pens' widths in device-independent pixels.
struct TViewStyle {
    TRGB Outside;       // a cell beyond the picture
    TRGB Grid;          // the lines between the cells
    TRGB Dot;           // a rotated point ...
    TRGB DotEdge;       // ... edged in this
    TRGB MarkedDot;     // one of the larger dots ...
    TRGB MarkedDotEdge; // ... edged in this
    TRGB Frame;         // around the view's centre ...
    TRGB FrameEdge;     // ... edged in this on both sides, to stand out on any colour
    TRGB Cross;         // the turned-back point
    TRGB Hatch;         // the lines over a nearly white cell
    double DotRadius;
    double MarkedDotRadius;
    double CrossArm; // from the cross's centre to the end of an arm, along each axis
    double DotEdgeWidth;
    double MarkedDotEdgeWidth;
    double FrameWidth; // and its edge one more on each side
    double CrossWidth;
};
inline constexpr TViewStyle kViewStyle{
    {228, 228, 228}, // Outside: light grey
    {170, 170, 170}, // Grid
    {0, 110, 255},   // Dot: blue,
    {255, 255, 255}, // edged in white
    {255, 210, 0},   // MarkedDot: yellow,
    {0, 0, 0},       // edged in black
    {0, 170, 60},    // Frame: green,
    {0, 0, 0},       // edged in black
    {230, 0, 230},   // Cross: magenta
    {120, 120, 120}, // Hatch
    0.17,            // DotRadius
    0.26,            // MarkedDotRadius
    0.35,            // CrossArm
    1,               // DotEdgeWidth
    1.5,             // MarkedDotEdgeWidth
    3,               // FrameWidth
    2.5,             // CrossWidth
};

// The two views of an explanation: the pixel with the rotated points around
// it (those that land on it, or for a hole those of the sources around the
// pixel it comes from, drawn larger); and the pixel of the last write's
// source, or for a hole the pixel the inverse scan reads, with the hole's
// own point turned back marked by a cross. The second has no caption for a
// pixel that neither the scan wrote nor turns back onto the picture.
std::pair<TMagnifiedView, TMagnifiedView> ExplanationViews(const TPixelExplainer &explainer,
                                                           const TPixelExplanation &explanation);

// A dot of a view as every screen draws it: where it sits, in cells from the
// view's top-left corner (a pixel's cell spans its coordinate - 0.5 to
// + 0.5, so the cell's centre is the whole number), and whether it is one of
// the larger ones.
struct TViewDot {
    double X = 0;
    double Y = 0;
    bool Marked = false;
};
// Where a point at pixel coordinates (x, y) sits in a view, in cells.
TViewDot InViewCells(const TMagnifiedView &view, double x, double y);
// The dots of a view in the order they are drawn: the others first, the
// larger ones last, over them; a point whose steps stopped at a fault has no
// place and is left out.
std::vector<TViewDot> DrawnDots(const TMagnifiedView &view);

// What the marks of the views mean, in words.
struct TViewLegend {
    const char *Dot;         // a rotated point
    const char *MarkedDot;   // the larger ones
    const char *Frame;       // the framed pixel
    const char *Cross;       // the turned-back point
    const char *NearlyWhite; // a hatched cell
};
TViewLegend ViewLegend(const TPixelExplanation &explanation);

} // namespace rotation
