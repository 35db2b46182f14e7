/*
 * Measures how well a scan method reproduces a rotation. TMethodInk listens to a scan and keeps,
 * for each pixel, how often it was written and whether its own ink landed; CountFaults sets that
 * and the method's ink against the exact coverage. RoundTrip starts from the ink alone, scans it
 * with the negated angle and compares the outcome with the picture before, and RoundTripPicture
 * colours that comparison.
 */
#include "core/scanfaults.h"

#include "core/command.h"
#include "core/quiethost.h"

#include <algorithm>

namespace rotation {

namespace {

bool IsNonWhite(const TRaster &r, int x, int y)
{
    return !IsWhitePixel(r.ScanLine(y) + 3 * static_cast<std::ptrdiff_t>(x));
}

constexpr double kHalf = 0.5;

} // namespace

// landed_ takes its size from writes_, which works because writes_ is declared first in the class.
TMethodInk::TMethodInk(int width, int height)
    : width_(width), height_(height), writes_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)),
      landed_(writes_.size(), false)
{}

void TMethodInk::Rotating(TPoint source)
{
    source_ = source;
    haveSource_ = true;
}

void TMethodInk::Reads(TPoint source)
{
    Rotating(source);
}

void TMethodInk::Plotted(TPoint target, bool inside, bool)
{
    if (inside) {
        std::uint8_t &w = writes_[Index(target.X, target.Y)];
        // Stops at 255: wrapping round to 0 would make a much written pixel look unpainted.
        if (w < 255)
            ++w;
        if (haveSource_ && source_.X >= 0 && source_.X < width_ && source_.Y >= 0 && source_.Y < height_)
            landed_[Index(source_.X, source_.Y)] = true;
    }
    // A source is used up by one plot, inside or not, so a later plot with no source announced is
    // not credited to it.
    haveSource_ = false;
}

TPixelGrid TMethodInk::Painted() const
{
    TPixelGrid g(width_, height_);
    for (std::size_t i = 0; i < writes_.size(); ++i)
        g.Values[i] = writes_[i] > 0 ? 1.0 : 0.0;
    return g;
}

// Stands in for the plots by carrying each non-white pixel through the mapping itself: pixel to
// world with z = 0, times the matrix, back to a pixel. It only sets landed_; the write counts stay
// as they are.
void TMethodInk::LandWhereTheRotationCarries(const TDrawingSurface &s, const TMatrix3 &rotation,
                                             const TRaster &before)
{
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            if (!IsNonWhite(before, x, y))
                continue;
            TVector3 to;
            s.VectorTimesMatrix(TVector3{s.PixelToWorldX(x), s.PixelToWorldY(y), 0}, rotation, to);
            const std::int32_t X = s.WorldToPixelX(to.x);
            const std::int32_t Y = s.WorldToPixelY(to.y);
            if (X >= 0 && X < width_ && Y >= 0 && Y < height_)
                landed_[Index(x, y)] = true;
        }
}

// Half counts as covered and as inked: exact 0.5 with method 0.4 is missed, exact 0.4 with method
// 0.5 is extra. The first three sums treat a pixel as a target, LostSources treats it as a source,
// so one pixel can add to several.
TScanFaults CountFaults(const TPixelGrid &exact, const TPixelGrid &method, const TRaster &before,
                        const TMethodInk &ink)
{
    TScanFaults f;
    for (int y = 0; y < exact.Height; ++y) {
        const double *exactRow = exact.Values.data() + exact.Index(0, y);
        const double *methodRow = method.Values.data() + method.Index(0, y);
        const std::uint8_t *beforeRow = before.ScanLine(y);
        for (int x = 0; x < exact.Width; ++x) {
            const bool covered = exactRow[x] >= kHalf;
            const bool inked = methodRow[x] >= kHalf;
            f.Missed += covered && !inked;
            f.Extra += inked && !covered;
            f.WrittenMoreThanOnce += ink.Writes(x, y) > 1;
            f.LostSources += !IsWhitePixel(beforeRow + 3 * static_cast<std::ptrdiff_t>(x)) && !ink.Landed(x, y);
        }
    }
    return f;
}

TRoundTrip RoundTrip(TScanMethod m, const TRotationAngle &angle, const TPixelGrid &method, const TRaster &before,
                     TRaster *back)
{
    const int w = method.Width;
    const int h = method.Height;
    TRaster copy;
    copy.SetSize(w, h);
    for (int y = 0; y < h; ++y) {
        std::uint8_t *row = copy.ScanLine(y);
        const double *inkRow = method.Values.data() + method.Index(0, y);
        for (int x = 0; x < w; ++x) {
            const std::uint8_t v = inkRow[x] >= kHalf ? 0 : 255;
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
        }
    }
    // The methods that read only the picture as the scan found it paint
    // their copy onto white, so that the picture back is their ink alone;
    // the program's scan reads what it writes, so it runs on the copy, and
    // its ink is its dark red.
    const bool readsItsWrites = MethodOf(m).HasHistory;
    // Both units are negated, so that the angle's degrees and radians keep agreeing.
    TRotationAngle negated = angle;
    negated.Degrees = -angle.Degrees;
    negated.Radians = -angle.Radians;
    TDrawingSurface s;
    s.SetDrawingSize(w, h);
    TQuietHost host;
    TScanPlan plan = PrepareScanAt(s, negated, host, m, &copy);
    if (!readsItsWrites)
        s.ClearImage(255, 255, 255);
    ScanPlanRows(s, plan, 0, h, host);

    TRoundTrip r;
    if (back)
        back->SetSize(w, h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t *row = s.Bitmap.ScanLine(y);
        const std::uint8_t *beforeRow = before.ScanLine(y);
        std::uint8_t *backRow = back ? back->ScanLine(y) : nullptr;
        for (int x = 0; x < w; ++x) {
            const std::uint8_t *p = row + 3 * static_cast<std::ptrdiff_t>(x);
            // The program's scan leaves the black start pixels it does not overwrite, so only the
            // exact plot colour counts as its ink; a darkness test would take those leftovers for
            // restored pixels.
            const bool inked =
                readsItsWrites ? (p[0] == kPlotBlue && p[1] == kPlotGreen && p[2] == kPlotRed) : InkedByHalf(p);
            const bool was = !IsWhitePixel(beforeRow + 3 * static_cast<std::ptrdiff_t>(x));
            // Restored and Lost together make up the non-white pixels of `before`; a pixel white
            // both times adds to nothing.
            r.Restored += was && inked;
            r.Lost += was && !inked;
            r.Added += !was && inked;
            if (backRow)
                backRow[3 * x] = backRow[3 * x + 1] = backRow[3 * x + 2] = inked ? 0 : 255;
        }
    }
    return r;
}

TRaster RoundTripPicture(const TRaster &before, const TRaster &back)
{
    TRaster picture;
    picture.SetSize(before.Width(), before.Height());
    for (int y = 0; y < before.Height(); ++y) {
        const std::uint8_t *was = before.ScanLine(y);
        const std::uint8_t *now = back.ScanLine(y);
        std::uint8_t *p = picture.ScanLine(y);
        // The three pointers step in pixels and are fetched afresh for each row, which skips the
        // padding; both pictures are expected to have the same size.
        for (int x = 0; x < before.Width(); ++x, was += 3, now += 3, p += 3) {
            const bool inkedBefore = !IsWhitePixel(was);
            const bool inkedAfter = !IsWhitePixel(now);
            const TRGB c = inkedBefore && inkedAfter ? TRGB{0, 0, 0}
                           : inkedBefore             ? kRoundTripLost
                           : inkedAfter              ? kRoundTripAdded
                                                     : TRGB{255, 255, 255};
            p[0] = c.B;
            p[1] = c.G;
            p[2] = c.R;
        }
    }
    return picture;
}

} // namespace rotation
