/*
 * Turns a finished draw into the JSON, words and picture that the page shows about its scan
 * faults. Both entry points end in the same counting step, which marks the faults and then runs
 * the round trip; one feeds it the draw's own surface, the other a surface it scans afresh. Work
 * runs inside a guard, so a standard exception becomes an error object instead of reaching the
 * caller. The draw's own result is kept until it is forgotten, while a table row is worked out on
 * each call.
 */
#include "wasm/lab.h"

#include "core/command.h"
#include "core/faultmarks.h"
#include "core/fpu.h"
#include "core/quiethost.h"
#include "core/scanfaults.h"
#include "wasm/json.h"

#include <exception>
#include <optional>

namespace rotation::page {

namespace {

// A method's faults on the picture `shown` it drew from `before` (the
// program's and the page's marks, faultmarks.h) and its round trip.
struct TCounted {
    TFaultMarks Marks;
    TRoundTrip Trip;
    TRaster Back; // the picture the round trip brings back
};

std::optional<TCounted> Count(const TDrawingSurface &shown, const TRaster &before, TScanMethod method,
                              const TRotationAngle &angle)
{
    // Marking comes first because the round trip starts from the ink it yields; without marks
    // there is nothing to count.
    std::optional<TFaultMarks> marks = MarkFaults(shown, before, method, angle);
    if (!marks)
        return std::nullopt;
    TCounted c{std::move(*marks), {}, {}};
    c.Trip = RoundTrip(method, angle, c.Marks.Ink, before, &c.Back);
    return c;
}

// Members only, without braces, so that a caller can append its own before closing the object.
std::string Counts(const TMethod &m, const TCounted &c)
{
    const TScanFaults &f = c.Marks.Counts;
    const auto n = [](long v) { return std::to_string(v); };
    return "\"method\": " + JsonText(m.Name) + ", \"missed\": " + n(f.Missed) + ", \"extra\": " + n(f.Extra) +
           ", \"twice\": " + n(f.WrittenMoreThanOnce) + ", \"lost\": " + n(f.LostSources) +
           ", \"restored\": " + n(c.Trip.Restored) + ", \"tripLost\": " + n(c.Trip.Lost) +
           ", \"tripAdded\": " + n(c.Trip.Added);
}

// The work's JSON, or {"error": why} when it fails.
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

const std::string kNotCounted = "{\"error\": \"The faults cannot be counted: the picture is not the one the last "
                                "scan left.\"}";

} // namespace

void TLab::Forget()
{
    // An empty text means "not worked out yet", so this line is what makes the next call count
    // again.
    faults_.clear();
    words_.clear();
    roundTrip_ = TRaster();
}

const std::string &TLab::Faults(const TFinishedDraw &draw)
{
    // An error is kept too, and `draw` is not looked at again until Forget.
    if (!faults_.empty())
        return faults_;
    return Guarded(faults_, [&] {
        const std::optional<TCounted> c = Count(*draw.Surface, *draw.Before, draw.Method, draw.Angle);
        if (!c)
            return kNotCounted;
        const TFaultMarks &m = c->Marks;
        std::string marks;
        for (const TFaultColour &kind : FaultColours()) {
            std::string list;
            // Row by row gives scan order: at width 200, x = 5, y = 2 is listed as 405. A pixel
            // with several bits set appears in several lists.
            for (int y = 0; y < m.Height; ++y)
                for (int x = 0; x < m.Width; ++x)
                    if (m.At(x, y) & kind.Bit)
                        list += std::string(list.empty() ? "" : ",") + std::to_string(y * m.Width + x);
            marks += std::string(marks.empty() ? "" : ", ") + "\"" + FaultKey(kind.Bit) + "\": [" + list + "]";
        }
        // The round trip's picture: restored black, lost and added in their
        // colours, as rotation-render --round-trip draws it.
        roundTrip_ = rotation::RoundTripPicture(*draw.Before, c->Back);
        const TScanFaults &f = m.Counts;
        words_ = std::string("Under the method ") + MethodOf(draw.Method).Name + ": " + std::to_string(f.Missed) +
                 " pixels missed, " + std::to_string(f.Extra) + " extra, " +
                 std::to_string(f.WrittenMoreThanOnce) + " written more than once, " +
                 std::to_string(f.LostSources) + " sources lost.";
        return "{" + Counts(MethodOf(draw.Method), *c) + ", \"marks\": {" + marks + "}}";
    });
}

const std::string &TLab::TableRow(const TFinishedDraw &draw, int index)
{
    return Guarded(row_, [&] {
        // A negative index wraps to a huge one, so at() throws for it as for one past the end, and
        // Guarded reports it.
        const TMethod &m = Methods().at(static_cast<std::size_t>(index));
        // The method's own picture from the same start, then its faults.
        const TRaster &before = *draw.Before;
        TDrawingSurface s;
        s.SetDrawingSize(before.Width(), before.Height());
        TQuietHost host;
        // The scan starts from `before`, not from the draw's result, so rows of different methods
        // compare like with like.
        TScanPlan plan = PrepareScanAt(s, draw.Angle, host, m.Id, &before);
        ScanPlanRows(s, plan, 0, before.Height(), host);
        const std::optional<TCounted> c = Count(s, before, m.Id, draw.Angle);
        return c ? "{" + Counts(m, *c) + "}" : kNotCounted;
    });
}

} // namespace rotation::page
