#include "core/faultmarks.h"

#include "core/command.h"
#include "core/exactscan.h"
#include "core/quiethost.h"
#include "core/surface.h"

#include <algorithm>
#include <memory>

namespace rotation {

namespace {

constexpr double kHalf = 0.5;

} // namespace

const std::vector<TFaultColour> &FaultColours()
{
    // Blue, orange and yellow of Okabe and Ito's palette: apart in hue and
    // in lightness for every kind of colour blindness. A hole sits among the
    // copy's dark red, which a reader without red sees dark: its mark is the
    // blue, not the vermillion that such a reader cannot tell from the red
    // around it; the extra pixels, at the copy's edges, in the orange; the
    // pixels written twice, inside the copy, in the yellow.
    static const std::vector<TFaultColour> colours = {
        {kFaultMissed,
         {0x00, 0x72, 0xB2},
         "missed (a hole: the exact rotation covers it, the scan left it)",
         "blue"},
        {kFaultExtra,
         {0xE6, 0x9F, 0x00},
         "extra (inked, but the exact rotation covers less than half of it)",
         "orange"},
        {kFaultWrittenMoreThanOnce, {0xF0, 0xE4, 0x42}, "written more than once", "yellow"},
    };
    return colours;
}

std::vector<TPoint> TFaultMarks::Marked() const
{
    std::vector<TPoint> marked;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if (At(x, y) != 0)
                marked.push_back(TPoint{x, y});
    return marked;
}

std::optional<TFaultMarks> MarkFaults(const TDrawingSurface &current, const TRaster &before, TScanMethod method,
                                      const TRotationAngle &angle)
{
    const int w = current.ImageWidth();
    const int h = current.ImageHeight();
    if (before.Width() != w || before.Height() != h)
        return std::nullopt;
    TDrawingSurface s;
    s.SetDrawingSize(w, h);
    TQuietHost host;
    TMethodInk ink(w, h);
    TScanPlan plan;
    try {
        plan = PrepareScanAt(s, angle, host, method, &before);
        ScanPlanRows(s, plan, 0, h, host, &ink);
    } catch (const std::exception &) {
        ResetFloatingPointState();
        return std::nullopt;
    }
    const TRaster &shown = current.Bitmap;
    if (s.Bitmap.SizeInBytes() != shown.SizeInBytes() ||
        !std::equal(shown.Bits(), shown.Bits() + shown.SizeInBytes(), s.Bitmap.Bits()))
        return std::nullopt;

    TMatrix3 rotation;
    s.RotationMatrix(rotation, angle.Radians);
    std::shared_ptr<const TExactCoverage> exact = plan.Exact;
    if (!exact)
        exact = std::make_shared<TExactCoverage>(ExactCoverage(s, before, rotation));
    TPixelGrid reference(w, h);
    reference.Values = exact->Ink;
    const TMethod &m = MethodOf(method);
    TPixelGrid painted(w, h);
    if (m.Coverage) {
        // It blends by a coverage: each pixel written once, and a source's
        // ink lands where the rotation carries it.
        painted.Values = m.Coverage(s, plan);
        ink.LandWhereTheRotationCarries(s, rotation, before);
    } else {
        painted = ink.Painted();
    }

    TFaultMarks marks;
    marks.Width = w;
    marks.Height = h;
    marks.Bits.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    marks.Writes.assign(marks.Bits.size(), 0);
    marks.Counts = CountFaults(reference, painted, before, ink);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool covered = reference.At(x, y) >= kHalf;
            const bool inked = painted.At(x, y) >= kHalf;
            std::uint8_t bits = 0;
            if (covered && !inked)
                bits |= kFaultMissed;
            if (inked && !covered)
                bits |= kFaultExtra;
            if (ink.Writes(x, y) > 1)
                bits |= kFaultWrittenMoreThanOnce;
            marks.Bits[reference.Index(x, y)] = bits;
            marks.Writes[reference.Index(x, y)] = static_cast<std::uint8_t>(ink.Writes(x, y));
        }
    marks.Exact = std::move(reference);
    marks.Ink = std::move(painted);
    return marks;
}

void PaintFaults(const TFaultMarks &marks, TRaster &picture)
{
    for (int y = 0; y < marks.Height && y < picture.Height(); ++y) {
        std::uint8_t *row = picture.ScanLine(y);
        for (int x = 0; x < marks.Width && x < picture.Width(); ++x) {
            const std::uint8_t bits = marks.At(x, y);
            for (const TFaultColour &c : FaultColours())
                if (bits & c.Bit) {
                    std::uint8_t *p = row + 3 * static_cast<std::ptrdiff_t>(x);
                    p[0] = c.Colour.B;
                    p[1] = c.Colour.G;
                    p[2] = c.Colour.R;
                }
        }
    }
}

} // namespace rotation
