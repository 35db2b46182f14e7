// The figure of an explained pixel: its two magnified views side by side,
// each under its caption, and the legend below, laid out once here for the
// PNG that Qt paints (qtsurface/explainview.h) and the SVG written below.
#pragma once

#include "core/explanation.h"

#include <string>

namespace rotation {

// The figure's layout, in pixels of the figure at 1x.
struct TFigureLayout {
    int Cell;    // a picture pixel's cell in a view
    int Margin;  // around everything
    int Caption; // the caption's line above a view
    int Gap;     // between the two views
    int Legend;  // the legend's lines below the views
    int TextSize;
    int LegendLine; // from one legend line to the next

    int ViewSide() const { return kViewSide * Cell; }
    int Width() const { return 2 * Margin + 2 * ViewSide() + Gap; }
    int Height() const { return 2 * Margin + Caption + ViewSide() + Legend; }
    // The top-left corner of view 0 (the pixel) or 1 (where it came from).
    int ViewLeft(int view) const { return Margin + view * (ViewSide() + Gap); }
    int ViewTop() const { return Margin + Caption; }
    int LegendTop() const { return ViewTop() + ViewSide() + 12; }
};
inline constexpr TFigureLayout kFigureLayout{20, 16, 24, 28, 64, 14, 20};

// The figure as an SVG document (UTF-8): every cell a rect in the picture's
// colour (nearly white ones hatched), the grid, every rotated point a circle
// at its exact place, the frame, the cross, the captions and the legend as
// text. `picture` is the picture the views show (the scan's, or the same
// painted by generation).
// `scale` sets the size it is shown at (its width and height), not its
// drawing.
std::string ExplanationSvg(const TPixelExplainer &explainer, const TPixelExplanation &explanation,
                           const TRaster &picture, int scale = 1);

} // namespace rotation
