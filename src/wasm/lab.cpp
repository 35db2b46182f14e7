#include "wasm/lab.h"

#include "core/command.h"
#include "core/exactscan.h"
#include "core/faultmarks.h"
#include "core/fpu.h"
#include "core/quiethost.h"
#include "core/scanfaults.h"
#include "wasm/json.h"

#include <cstring>
#include <exception>

namespace rotation::page {

namespace {

constexpr double kHalf = 0.5;

struct TRun {
    TScanFaults Faults;
    TRoundTrip Trip;
    TPixelGrid Ink;
    std::unique_ptr<TMethodInk> Writes;
    TRaster Back;
};

std::string Number(long n)
{
    return std::to_string(n);
}

std::string Counts(const TMethod &m, const TRun &r)
{
    const TScanFaults &f = r.Faults;
    return "\"method\": " + JsonText(m.Name) + ", \"missed\": " + Number(f.Missed) +
           ", \"extra\": " + Number(f.Extra) + ", \"twice\": " + Number(f.WrittenMoreThanOnce) +
           ", \"lost\": " + Number(f.LostSources) + ", \"restored\": " + Number(r.Trip.Restored) +
           ", \"tripLost\": " + Number(r.Trip.Lost) + ", \"tripAdded\": " + Number(r.Trip.Added);
}

} // namespace

void TLab::Forget()
{
    haveExact_ = false;
    exact_.clear();
    faults_.clear();
    words_.clear();
    roundTrip_ = TRaster();
}

namespace {

// The method on the picture before the scan, as rotation-render --from it
// runs it, its ink heard pixel by pixel, its faults against the exact
// rotation (worked out once and kept in `exact`) and its round trip.
TRun RunMethod(const TFinishedDraw &draw, TScanMethod id, std::vector<double> &exact, bool &haveExact)
{
    const TRaster &before = *draw.Before;
    const int w = before.Width();
    const int h = before.Height();
    const TMethod &method = MethodOf(id);
    TDrawingSurface s;
    s.SetDrawingSize(w, h);
    TQuietHost host;
    TRun r;
    r.Writes = std::make_unique<TMethodInk>(w, h);
    TScanPlan plan = PrepareScanAt(s, draw.Angle, host, id, &before);
    ScanPlanRows(s, plan, 0, h, host, r.Writes.get());
    TMatrix3 rotation;
    s.RotationMatrix(rotation, draw.Angle.Radians);
    if (!haveExact) {
        exact = ExactCoverage(s, before, rotation).Ink;
        haveExact = true;
    }
    TPixelGrid exactGrid(w, h);
    exactGrid.Values = exact;
    r.Ink = TPixelGrid(w, h);
    if (method.Coverage) {
        // It blends by a coverage: it writes each pixel once, and a source's
        // ink lands where the rotation carries it.
        if (id == TScanMethod::Exact) {
            auto coverage = std::make_shared<TExactCoverage>();
            coverage->Width = w;
            coverage->Height = h;
            coverage->Ink = exact;
            plan.Exact = coverage;
        }
        r.Ink.Values = method.Coverage(s, plan);
        r.Writes->LandWhereTheRotationCarries(s, rotation, before);
    } else {
        r.Ink = r.Writes->Painted();
    }
    r.Faults = CountFaults(exactGrid, r.Ink, before, *r.Writes);
    r.Trip = RoundTrip(id, draw.Angle, r.Ink, before, &r.Back);
    return r;
}

template <class Work>
const std::string &Guarded(std::string &out, Work work)
{
    try {
        out = work();
    } catch (const std::exception &e) {
        ResetFloatingPointState();
        out = "{\"error\": " + JsonText(ErrorBoxText(e.what())) + "}";
    }
    return out;
}

} // namespace

const std::string &TLab::Faults(const TFinishedDraw &draw)
{
    if (!faults_.empty())
        return faults_;
    return Guarded(faults_, [&] {
        const TRun r = RunMethod(draw, draw.Method, exact_, haveExact_);
        const TRaster &before = *draw.Before;
        const int w = before.Width();
        const int h = before.Height();
        std::string lists[3];
        TPixelGrid exact(w, h);
        exact.Values = exact_;
        roundTrip_.SetSize(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool covered = exact.At(x, y) >= kHalf;
                const bool inked = r.Ink.At(x, y) >= kHalf;
                const std::string at = std::to_string(y * w + x) + ",";
                if (covered && !inked)
                    lists[0] += at;
                if (inked && !covered)
                    lists[1] += at;
                if (r.Writes->Writes(x, y) > 1)
                    lists[2] += at;
                const bool was = !IsWhitePixel(before.ScanLine(y) + 3 * static_cast<std::ptrdiff_t>(x));
                const bool back = !IsWhitePixel(r.Back.ScanLine(y) + 3 * static_cast<std::ptrdiff_t>(x));
                const TRGB c = was && back ? TRGB{0, 0, 0}
                               : was       ? kRoundTripLost
                               : back      ? kRoundTripAdded
                                           : TRGB{255, 255, 255};
                std::uint8_t *p = roundTrip_.ScanLine(y) + 3 * static_cast<std::ptrdiff_t>(x);
                p[0] = c.B;
                p[1] = c.G;
                p[2] = c.R;
            }
        std::string marks;
        for (const TFaultMark &m : kFaultMarks) {
            std::string &list = lists[static_cast<int>(m.Kind)];
            if (!list.empty())
                list.pop_back();
            marks += std::string(marks.empty() ? "" : ", ") + "\"" + m.Key + "\": [" + list + "]";
        }
        const TScanFaults &f = r.Faults;
        words_ = std::string("Under the method ") + MethodOf(draw.Method).Name + ": " + Number(f.Missed) +
                 " pixels missed, " + Number(f.Extra) + " extra, " + Number(f.WrittenMoreThanOnce) +
                 " written more than once, " + Number(f.LostSources) + " sources lost.";
        return "{" + Counts(MethodOf(draw.Method), r) + ", \"marks\": {" + marks + "}}";
    });
}

const std::string &TLab::TableRow(const TFinishedDraw &draw, int index)
{
    return Guarded(row_, [&] {
        const TMethod &m = Methods().at(static_cast<std::size_t>(index));
        return "{" + Counts(m, RunMethod(draw, m.Id, exact_, haveExact_)) + "}";
    });
}

} // namespace rotation::page
