/*
 * Turns an explanation into its two magnified views and into what a screen needs to paint them.
 * ExplanationViews chooses each view's centre, caption, dots and cross; DrawnDots then gives the
 * dots in paint order, placed by InViewCells, which serves for the cross as well. An empty caption
 * is the sign that a view is not to be drawn, so the source view may be returned with its other
 * fields at their defaults.
 */
#include "core/explanationviews.h"

#include "core/numbertext.h"

#include <algorithm>

namespace rotation {

std::pair<TMagnifiedView, TMagnifiedView> ExplanationViews(const TPixelExplainer &explainer,
                                                           const TPixelExplanation &e)
{
    TMagnifiedView target;
    target.Centre = e.Pixel;
    // The rect spans kViewSide pixels each way: around a pixel at x 100 it runs from 92 to 109.
    target.Dots = explainer.PointsNear(TPixelRect{e.Pixel.X - kViewRadius, e.Pixel.Y - kViewRadius,
                                                  e.Pixel.X + kViewRadius + 1, e.Pixel.Y + kViewRadius + 1});
    const std::string pixel = PixelText(e.Pixel);
    const std::size_t writes = e.Writers.size();
    if (writes > 0) {
        target.Marked = e.Writers;
        target.Caption = pixel + (writes == 1 ? ": one point landed in it"
                                              : ": " + std::to_string(writes) + " points landed in it");
    } else if (e.Hole) {
        // Dots are matched with Marked by the pixel they came from, so From is all that is kept of
        // each point.
        for (const TCarriedPoint &c : e.Around)
            target.Marked.push_back(c.From);
        target.Caption = pixel + ": a hole, no point in it";
    } else {
        target.Caption = pixel + ": no point landed in it";
    }

    TMagnifiedView source;
    if (!e.Chain.empty()) {
        source.Centre = e.Chain.front().From;
        source.Caption = "Where it came from: " + PixelText(source.Centre);
    } else if (e.TurnedBack.Steps == TCarriedPoint::kRounded && e.TurnedBack.Inside) {
        source.Centre = e.TurnedBack.To;
        source.Cross = true;
        source.CrossX = RoundToDouble(e.TurnedBack.PixelX);
        source.CrossY = RoundToDouble(e.TurnedBack.PixelY);
        source.Caption = "Turned back: from " + PixelText(source.Centre) + ", the cross";
    }
    return {target, source};
}

TViewDot InViewCells(const TMagnifiedView &view, double x, double y)
{
    // With the centre at x 100 the view starts at 92: x 100 gives 8.5, the middle of cell 8, and x
    // 99.5 gives 8, its left edge.
    return TViewDot{x - (view.Centre.X - kViewRadius) + 0.5, y - (view.Centre.Y - kViewRadius) + 0.5, false};
}

std::vector<TViewDot> DrawnDots(const TMagnifiedView &view)
{
    std::vector<TViewDot> dots;
    for (const bool marked : {false, true})
        for (const TCarriedPoint &d : view.Dots) {
            const bool isMarked = std::any_of(view.Marked.begin(), view.Marked.end(),
                                              [&](TPoint m) { return m.X == d.From.X && m.Y == d.From.Y; });
            if (isMarked != marked || d.Steps != TCarriedPoint::kRounded)
                continue;
            TViewDot dot = InViewCells(view, RoundToDouble(d.PixelX), RoundToDouble(d.PixelY));
            dot.Marked = marked;
            dots.push_back(dot);
        }
    return dots;
}

TViewLegend ViewLegend(const TPixelExplanation &e)
{
    TViewLegend legend;
    legend.Dot = "a rotated point, where it lies exactly";
    // The words follow Hole as the marks do: an unwritten hole has the sources in Around marked, a
    // written pixel its writers.
    legend.MarkedDot =
        e.Hole ? "the points of the source and those around it" : "the points that landed in the framed pixel";
    legend.Frame = "the pixel named above the view";
    legend.Cross = "the hole's own point, turned back exactly";
    legend.NearlyWhite = "nearly white, but not white: the scan rotates it too";
    return legend;
}

} // namespace rotation
