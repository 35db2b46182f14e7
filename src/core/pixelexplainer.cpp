#include "core/pixelexplainer.h"

#include "core/command.h"
#include "core/turnback.h"

#include <algorithm>

namespace rotation {

namespace {

bool NonWhiteIn(const TRaster &raster, TPoint p)
{
    return p.X >= 0 && p.X < raster.Width() && p.Y >= 0 && p.Y < raster.Height() &&
           !IsWhitePixel(raster.ScanLine(p.Y) + 3 * static_cast<std::ptrdiff_t>(p.X));
}

// Rounds v to the pixel as WorldToPixelX/Y do, and tells whether v lay
// halfway between two, where the even one was taken.
std::int32_t RoundNoting(Extended v, bool &tie)
{
    const std::int32_t n = RoundToInt32(v);
    // Exact: n is the integer nearest to v, well inside v's precision.
    const Extended rest = v - Extended(n);
    tie = rest == Extended(0.5) || rest == Extended(-0.5);
    return n;
}

} // namespace

TCarriedPoint Carry(const TDrawingSurface &surface, TPoint from, const TMatrix3 &M, double z)
{
    // The steps of the scan, each as the surface does it; a fault keeps the
    // steps before it.
    TCarriedPoint c;
    c.From = from;
    try {
        c.WorldX = surface.PixelToWorldX(from.X);
        c.WorldY = surface.PixelToWorldY(from.Y);
        c.Steps = TCarriedPoint::kWorld;
        TVector3 turned;
        surface.VectorTimesMatrix(TVector3{c.WorldX, c.WorldY, z}, M, turned);
        c.TurnedX = turned.x;
        c.TurnedY = turned.y;
        c.Steps = TCarriedPoint::kTurned;
        c.PixelX = surface.UnroundedPixelX(c.TurnedX);
        c.PixelY = surface.UnroundedPixelY(c.TurnedY);
        c.To = TPoint{RoundNoting(c.PixelX, c.TieX), RoundNoting(c.PixelY, c.TieY)};
        c.Steps = TCarriedPoint::kRounded;
        c.Inside = c.To.X >= 0 && c.To.X < surface.ImageWidth() && c.To.Y >= 0 && c.To.Y < surface.ImageHeight();
    } catch (const EMathError &e) {
        ResetFloatingPointState();
        c.Fault = e.what();
    }
    return c;
}

namespace {

// Whether a point turned back falls on a pixel that was not white before
// the scan: what the inverse scan paints.
bool Covers(const TCarriedPoint &turnedBack, const TRaster &before)
{
    return turnedBack.Inside && NonWhiteIn(before, turnedBack.To);
}

} // namespace

TPixelExplainer::TPixelExplainer(const TDrawingSurface &surface, const TRaster &before, const TMatrix3 &M,
                                 const TScanHistory &history, TRunFacts facts)
    : surface_(surface), before_(before), M_(M), history_(history), facts_(std::move(facts)),
      written_(static_cast<std::size_t>(history.Width()) * history.Height(), false)
{
    // Which pixels a write reached, once, rather than a search of the whole
    // record for every pixel asked about.
    for (int y = 0; y < history_.Height(); ++y)
        for (int x = 0; x < history_.Width(); ++x)
            if (history_.Fate(TPoint{x, y}) == TScanHistory::TFate::Landed) {
                const TPoint t = history_.Target(TPoint{x, y});
                written_[static_cast<std::size_t>(t.Y) * history_.Width() + t.X] = true;
            }
    if (!facts_.ScanStarted)
        return;
    // The inverse scan's matrix: RotationMatrix of the negated angle, as the
    // command builds it for that scan (its zeros keep their signs, which the
    // transpose of M would not for the angles whose sine is taken as 0).
    try {
        back_ = TurnBackMatrix(surface_, facts_.Radians);
        turns_ = true;
    } catch (const EMathError &) {
        ResetFloatingPointState();
    }
}

TMatrix3 TurnBackMatrix(const TDrawingSurface &surface, double radians)
{
    TMatrix3 back;
    surface.RotationMatrix(back, -radians);
    return back;
}

bool CoveredByTheRotation(const TDrawingSurface &surface, const TMatrix3 &back, const TRaster &before,
                          TPoint pixel)
{
    // The inverse scan takes the third component as 0.
    return Covers(Carry(surface, pixel, back, 0), before);
}

TCarriedPoint TPixelExplainer::CarryForward(TPoint source) const
{
    // With the third component that the scan's source point holds.
    return Carry(surface_, source, M_, surface_.SourcePoint.z);
}

TCarriedPoint TPixelExplainer::TurnBack(TPoint pixel) const
{
    // The inverse scan takes the third component as 0.
    if (!turns_) {
        TCarriedPoint none;
        none.From = pixel;
        return none;
    }
    return Carry(surface_, pixel, back_, 0);
}

bool TPixelExplainer::IsHole(TPoint pixel) const
{
    if (!turns_ || Written(pixel))
        return false;
    return CoveredByTheRotation(surface_, back_, before_, pixel);
}

long TPixelExplainer::CountHoles() const
{
    return CountHoles(0, history_.Height());
}

long TPixelExplainer::CountHoles(int firstRow, int endRow) const
{
    if (!turns_)
        return 0;
    // IsHole for every pixel, the turn-back done row by row.
    TTurnBackCoverage covered(surface_, back_, before_);
    long holes = 0;
    for (int y = std::max(firstRow, 0); y < std::min(endRow, history_.Height()); ++y) {
        const TTurnBackCoverage::TColumnSpan span = covered.ColumnsThatMayCover(y);
        for (int x = std::max(span.First, 0); x < std::min(span.End, history_.Width()); ++x)
            holes += !Written(TPoint{x, y}) && covered.Covers(TPoint{x, y});
    }
    return holes;
}

std::vector<TCarriedPoint> TPixelExplainer::PointsNear(TPixelRect area) const
{
    std::vector<TCarriedPoint> points;
    for (int y = 0; y < history_.Height(); ++y)
        for (int x = 0; x < history_.Width(); ++x) {
            const TPoint source{x, y};
            // A point rounds to the pixel it lies in, give or take the
            // halfway line: those landing in the area or next to it.
            const TScanHistory::TFate fate = history_.Fate(source);
            if (fate != TScanHistory::TFate::Landed)
                continue;
            const TPoint t = history_.Target(source);
            if (t.X < area.Left - 1 || t.X > area.Right || t.Y < area.Top - 1 || t.Y > area.Bottom)
                continue;
            points.push_back(CarryForward(source));
        }
    return points;
}

TPixelExplanation TPixelExplainer::Explain(TPoint pixel) const
{
    TPixelExplanation e;
    e.Pixel = pixel;
    const std::uint8_t *p = surface_.Bitmap.ScanLine(pixel.Y) + 3 * static_cast<std::ptrdiff_t>(pixel.X);
    e.Colour = TRGB{p[2], p[1], p[0]};
    e.Writers = history_.Writers(pixel);
    for (const TPoint source : history_.Chain(pixel))
        e.Chain.push_back(CarryForward(source));
    if (!e.Writers.empty())
        e.Origin = TPixelOrigin::Scan;
    else
        e.Origin = NonWhiteIn(before_, pixel) ? TPixelOrigin::Start : TPixelOrigin::Clearing;
    const TScanHistory::TFate fate = history_.Fate(pixel);
    TPoint failedAt;
    const bool failedHere = history_.FailedAt(failedAt) && failedAt.X == pixel.X && failedAt.Y == pixel.Y;
    e.Rotated = fate != TScanHistory::TFate::NotRotated || failedHere;
    if (e.Rotated)
        e.OwnPoint = CarryForward(pixel);

    if (turns_) {
        e.TurnedBack = TurnBack(pixel);
        e.Covered = Covers(e.TurnedBack, before_);
        e.Hole = e.Covered && e.Writers.empty();
    }
    if (e.Hole) {
        const TPoint s = e.TurnedBack.To;
        for (int y = s.Y - 1; y <= s.Y + 1; ++y)
            for (int x = s.X - 1; x <= s.X + 1; ++x) {
                const TPoint around{x, y};
                if (history_.Contains(around) && history_.Fate(around) != TScanHistory::TFate::NotRotated)
                    e.Around.push_back(CarryForward(around));
            }
    }
    return e;
}

} // namespace rotation
