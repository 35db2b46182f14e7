/*
 * Takes a picture through a range of angles and counts, for every method, the pixels it missed,
 * added or wrote more than once against the exact rotation. A FROM:TO:STEP text is parsed into
 * whole units, and TSweep works through the angles in small steps: one call prepares an angle and
 * its exact coverage, then one call runs each method. Finished rows can be written as CSV lines,
 * read back, handed to a sweep again and drawn as an SVG plot. The order of Methods() ties it
 * together: a row's entries, the CSV columns and the plot's lines all follow it.
 */
#include "core/sweep.h"

#include "core/command.h"
#include "core/exactscan.h"
#include "core/fpu_fault.h"
#include "core/quiethost.h"
#include "core/scanmethod.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rotation {

namespace {

// There is no overflow check: 10^18 is the last power that fits, so n must stay at 18 or below.
std::int64_t PowerOfTen(int n)
{
    std::int64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// A plain decimal: an optional sign, digits, an optional point and digits.
// Its digits and the count of decimals, or false.
struct TDecimal {
    bool Negative = false;
    std::string Whole;
    std::string Fraction;
};

// Digits are appended to d, so it must come in fresh, and after false it may be half filled. "5."
// and ".5" pass; an empty text, a lone sign or point, spaces and exponents do not.
bool ReadDecimal(std::string_view t, TDecimal &d)
{
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        d.Negative = t[i++] == '-';
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        d.Whole += t[i++];
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            d.Fraction += t[i++];
    }
    return i == t.size() && !(d.Whole.empty() && d.Fraction.empty());
}

// In single quotes, as the renderer quotes what it was given; bytes that
// are not printable ASCII (a terminal's escapes) as \xNN, and a long text
// cut.
std::string Quote(std::string_view t)
{
    // The limit counts bytes of the input, not of the result: 60 escaped bytes become 240
    // characters.
    constexpr std::size_t kLongest = 60;
    std::string q = "'";
    for (std::size_t i = 0; i < t.size() && i < kLongest; ++i) {
        // Unsigned, so that a byte from 0x80 up gives a hex index of 8 to 15 and not a negative
        // one. The backslash is escaped too, so that a \x in the result always stands for an
        // escaped byte.
        const auto c = static_cast<unsigned char>(t[i]);
        if (c < 0x20 || c >= 0x7f || c == '\\') {
            static const char hex[] = "0123456789abcdef";
            q += {'\\', 'x', hex[c >> 4], hex[c & 15]};
        } else {
            q += static_cast<char>(c);
        }
    }
    return q + (t.size() > kLongest ? "...'" : "'");
}

// A number of the range, in units of 10^-decimals (the decimals checked).
std::int64_t Scaled(const TDecimal &d, int decimals)
{
    // Digits are gathered as one integer and a short fraction is filled up with zeros: -0.5 with
    // two decimals goes 0, 5, 50 and becomes -50. The sign comes last, so it survives a whole part
    // of zero.
    std::int64_t v = 0;
    for (char c : d.Whole)
        v = v * 10 + (c - '0');
    for (int i = 0; i < decimals; ++i)
        v = v * 10 + (i < static_cast<int>(d.Fraction.size()) ? d.Fraction[static_cast<std::size_t>(i)] - '0' : 0);
    return d.Negative ? -v : v;
}

// The decimal text of v units of 10^-decimals, without trailing zeros.
std::string ScaledText(std::int64_t v, int decimals)
{
    // The reverse of Scaled: -50 with two decimals splits into 0 and 50, loses the trailing zero
    // and reads -0.5. The sign is taken from v, as the whole part alone may be 0.
    const bool negative = v < 0;
    const std::uint64_t a = negative ? static_cast<std::uint64_t>(-v) : static_cast<std::uint64_t>(v);
    const std::uint64_t unit = static_cast<std::uint64_t>(PowerOfTen(decimals));
    std::string text = std::to_string(a / unit);
    std::string fraction = decimals > 0 ? std::to_string(a % unit) : std::string();
    // Puts back the zeros that to_string drops in front: 5 units of two decimals are "05" and so
    // 0.05, not 0.5.
    if (decimals > 0)
        fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    if (!fraction.empty())
        text += "." + fraction;
    return (negative ? "-" : "") + text;
}

} // namespace

std::string TSweepRange::AngleText(long i) const
{
    // Computed from the index in whole units, so no rounding error builds up along the range: for
    // -180:180:0.1, i = 5 gives -1800 + 5 = -1795 and the text -179.5.
    return ScaledText(First + Step * i, Decimals);
}

// The range is written only when the whole text has passed, and the error only on failure, so a
// refused text leaves the caller's range as it was.
bool ParseSweepRange(std::string_view text, TSweepRange &range, std::string &error)
{
    const std::size_t a = text.find(':');
    // Without a first colon the second search is skipped, since npos + 1 would wrap round to 0.
    // Exactly two colons get past the test below.
    const std::size_t b = a == std::string_view::npos ? a : text.find(':', a + 1);
    if (b == std::string_view::npos || text.find(':', b + 1) != std::string_view::npos) {
        error = Quote(text) + " is not FROM:TO:STEP (three numbers, as -180:180:1)";
        return false;
    }
    const std::string_view parts[3] = {text.substr(0, a), text.substr(a + 1, b - a - 1), text.substr(b + 1)};
    const char *names[3] = {"FROM", "TO", "STEP"};
    TDecimal d[3];
    int decimals = 0;
    for (int i = 0; i < 3; ++i) {
        if (!ReadDecimal(parts[i], d[i])) {
            error = std::string(names[i]) + " " + Quote(parts[i]) + " is not a number (a decimal, as -180 or 0.5)";
            return false;
        }
        if (d[i].Fraction.size() > static_cast<std::size_t>(kMostSweepDecimals)) {
            error = std::string(names[i]) + " " + Quote(parts[i]) + " has more than " +
                    std::to_string(kMostSweepDecimals) + " decimals";
            return false;
        }
        // Leading zeros do not count.
        const std::size_t nonZero = d[i].Whole.find_first_not_of('0');
        // Counted on the text, before any arithmetic, so a very long number is refused here and
        // cannot overflow in Scaled. Of the numbers with ten digits only 1000000000 itself passes.
        const std::size_t digits = nonZero == std::string::npos ? 0 : d[i].Whole.size() - nonZero;
        if (digits > 10 || (digits == 10 && d[i].Whole.substr(nonZero) != "1000000000")) {
            error = std::string(names[i]) + " " + Quote(parts[i]) + " is beyond 1000000000 degrees";
            return false;
        }
        d[i].Whole = nonZero == std::string::npos ? "" : d[i].Whole.substr(nonZero);
        // The finest of the three sets the common unit: 0:1:0.25 has two decimals, so it becomes
        // 0, 100 and 25.
        decimals = std::max(decimals, static_cast<int>(d[i].Fraction.size()));
    }
    const std::int64_t from = Scaled(d[0], decimals);
    const std::int64_t to = Scaled(d[1], decimals);
    const std::int64_t step = Scaled(d[2], decimals);
    if (step <= 0) {
        error = "STEP " + Quote(parts[2]) + " is not above 0";
        return false;
    }
    if (to < from) {
        error = "TO " + Quote(parts[1]) + " is below FROM " + Quote(parts[0]);
        return false;
    }
    // The division drops the remainder, so TO is an angle of the sweep only if a step lands on it:
    // 0:10:3 gives 10 / 3 + 1 = 4 angles, 0, 3, 6 and 9.
    const std::int64_t count = (to - from) / step + 1;
    if (count > kMostSweepAngles) {
        error = Quote(text) + " holds " + std::to_string(count) + " angles; at most " +
                std::to_string(kMostSweepAngles) + " (as -180:180:0.1)";
        return false;
    }
    range.First = from;
    range.Step = step;
    // The cast comes after the limit is checked in 64 bits, as long has only 32 on some platforms.
    range.Count = static_cast<long>(count);
    range.Decimals = decimals;
    return true;
}

// The angle's first part: the exact rotation's coverage, the reference, is
// the exact method's own plan, made once for all the methods.
void TSweep::StartAngle(std::string_view angle, const TRaster &start, TPartial &p)
{
    // Started is set before anything can throw, so an angle that fails counts as begun and Step
    // goes on to its methods instead of preparing it again.
    p = TPartial();
    p.Row.Angle = std::string(angle);
    p.Started = true;
    TQuietHost host;
    try {
        TDrawingSurface s;
        s.SetDrawingSize(start.Width(), start.Height());
        const TScanPlan plan = PrepareScan(s, angle, host, TScanMethod::Exact, &start);
        p.Exact = TPixelGrid(start.Width(), start.Height());
        p.Exact.Values = plan.Exact->Ink;
        p.Before = plan.Before;
        // Set last: if any step above throws, it stays false and NextMethod reports Failure
        // instead of using a half-filled reference.
        p.Prepared = true;
    } catch (const EMathError &e) {
        ResetFloatingPointState();
        p.Failure = e.what();
    } catch (const EInvalidGraphicOperation &e) {
        ResetFloatingPointState();
        p.Failure = e.what();
    }
}

// The next method's faults at the angle.
void TSweep::NextMethod(const TRaster &start, TPartial &p)
{
    // The number of results so far is the index of the next method, so this must not be called
    // once the row holds an entry for every method.
    const TMethod &m = Methods()[p.Row.Methods.size()];
    TSweepFaults f;
    if (!p.Prepared) {
        // The angle failed the command before any method's own step: every
        // method fails there, with the same message.
        f.Error = p.Failure;
        p.Row.Methods.push_back(std::move(f));
        return;
    }
    const int w = start.Width();
    const int h = start.Height();
    TQuietHost host;
    try {
        TMethodInk ink(w, h);
        TPixelGrid painted(w, h);
        if (m.Id == TScanMethod::Exact) {
            // It paints the reference's own coverage.
            painted = p.Exact;
        } else {
            // A new surface and plan for each method, so that nothing one method painted or set is
            // seen by the next.
            TDrawingSurface s;
            s.SetDrawingSize(w, h);
            TScanPlan plan = PrepareScan(s, p.Row.Angle, host, m.Id, &start);
            ScanPlanRows(s, plan, 0, h, host, &ink);
            // A method with a coverage function of its own is judged by that; for the others the
            // ink recorded during the scan tells what was painted.
            if (m.Coverage)
                painted.Values = m.Coverage(s, plan);
            else
                painted = ink.Painted();
        }
        const TScanFaults counted = CountFaults(p.Exact, painted, p.Before, ink);
        // Reached only if nothing threw. A failed method keeps Done false, which later gives empty
        // CSV cells and no point in the plot, not a count of 0.
        f.Done = true;
        f.Missed = counted.Missed;
        f.Extra = counted.Extra;
        f.WrittenMoreThanOnce = counted.WrittenMoreThanOnce;
    } catch (const EMathError &e) {
        ResetFloatingPointState();
        f.Error = e.what();
    } catch (const EInvalidGraphicOperation &e) {
        ResetFloatingPointState();
        f.Error = e.what();
    }
    // Pushed on failure as well, since the row's length is what moves the sweep on to the next
    // method.
    p.Row.Methods.push_back(std::move(f));
}

// The same two stages as TSweep::Step, run to the end in one call for a single angle.
TSweepRow SweepAngle(std::string_view angle, const TRaster &start)
{
    TSweep::TPartial p;
    TSweep::StartAngle(angle, start, p);
    while (p.Row.Methods.size() < Methods().size())
        TSweep::NextMethod(start, p);
    return p.Row;
}

TSweep::TSweep(const TSweepRange &range, const TRaster &start) : range_(range), start_(start)
{
    rows_.reserve(static_cast<std::size_t>(range_.Count));
}

// Returns true only when the call completes an angle. With four methods an angle takes five calls:
// one to prepare it and one for each method, the fifth returning true. This lets a caller do other
// work between the parts.
bool TSweep::Step()
{
    if (Finished())
        return false;
    if (!partial_.Started) {
        StartAngle(range_.AngleText(Done()), start_, partial_);
        return false;
    }
    NextMethod(start_, partial_);
    if (partial_.Row.Methods.size() < Methods().size())
        return false;
    rows_.push_back(std::move(partial_.Row));
    // Clears Started, so that the next call begins the next angle.
    partial_ = TPartial();
    return true;
}

// Continues from rows worked out earlier. They must be the range's first angles in order, with an
// entry for every method, because SweepSvg places a row by its index and looks up its methods by
// position. An angle in progress is dropped, as it belonged to the old position.
void TSweep::TakeRows(std::vector<TSweepRow> rows)
{
    if (static_cast<long>(rows.size()) > Count())
        rows.resize(static_cast<std::size_t>(Count()));
    rows_ = std::move(rows);
    partial_ = TPartial();
}

long TSweep::Next(long angles)
{
    // Step's bool adds 1 only for a completed angle, so the loop counts angles and not steps. It
    // ends early when the range is finished.
    for (long i = 0; i < angles && !Finished();)
        i += Step();
    return Done();
}

// Three columns for each method, in the order that SweepCsvLine writes and ReadSweepCsvLine
// expects; the three must change together.
std::string SweepCsvHeader()
{
    std::string line = "angle";
    for (const TMethod &m : Methods())
        for (const char *kind : {"missed", "extra", "written-more-than-once"})
            line += std::string(",") + m.Name + "-" + kind;
    return line + "\n";
}

// A failed method leaves its three cells empty, to differ from a count of 0. With two methods, the
// second failed, a line can read 45,0,3,1,,, and the error text is not kept.
std::string SweepCsvLine(const TSweepRow &row)
{
    std::string line = row.Angle;
    for (const TSweepFaults &f : row.Methods)
        for (long n : {f.Missed, f.Extra, f.WrittenMoreThanOnce})
            line += "," + (f.Done ? std::to_string(n) : std::string());
    return line + "\n";
}

// Wants the line without its line break, which would be refused as part of the last cell. The
// header is refused too, as its names are not digits. After false, row may be partly filled.
bool ReadSweepCsvLine(std::string_view line, TSweepRow &row)
{
    std::vector<std::string_view> cells;
    for (std::size_t start = 0;;) {
        const std::size_t comma = line.find(',', start);
        // The part after the last comma is stored too, even if empty, so the trailing empty cells
        // of a failed method still count.
        cells.push_back(line.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    const std::size_t methods = Methods().size();
    if (cells.size() != 1 + 3 * methods || cells[0].empty())
        return false;
    row = TSweepRow();
    row.Angle = std::string(cells[0]);
    for (std::size_t m = 0; m < methods; ++m) {
        TSweepFaults f;
        long *counts[3] = {&f.Missed, &f.Extra, &f.WrittenMoreThanOnce};
        // The first cell decides for all three: either all are empty, a failed method, or all hold
        // digits. A mixture is refused.
        const bool empty = cells[1 + 3 * m].empty();
        for (std::size_t k = 0; k < 3; ++k) {
            const std::string_view cell = cells[1 + 3 * m + k];
            if (cell.empty() != empty)
                return false;
            std::int64_t v = 0;
            for (char c : cell) {
                if (c < '0' || c > '9')
                    return false;
                v = v * 10 + (c - '0');
                if (v > std::numeric_limits<long>::max())
                    return false;
            }
            *counts[k] = static_cast<long>(v);
        }
        f.Done = !empty;
        row.Methods.push_back(f);
    }
    return true;
}

// The plot.

namespace {

// Its layout, in the svg's own units.
constexpr int kPlotWidth = 760;
constexpr int kLeft = 64;
constexpr int kRight = 736;
constexpr int kLegendHeight = 44;
constexpr int kPanelTitle = 26;
constexpr int kPanelHeight = 130;
constexpr int kPanelAxis = 36;
// 26 + 130 + 36 = 192 units a panel, so the three panels under the legend make the picture 44 +
// 576 = 620 high.
constexpr int kPanelStep = kPanelTitle + kPanelHeight + kPanelAxis;

// Every method's line: a colour of the palette that readers with any
// common colour blindness tell apart (Okabe and Ito's), and a dash of its
// own besides, so that print in grey tells them apart too.
struct TLineStyle {
    const char *Colour;
    const char *Dash; // empty: solid
};
// Taken by the method's index, modulo the table's length, in the legend and the panels alike, so
// the two agree. A sixth method would share the first one's style.
constexpr TLineStyle kLineStyles[] = {
    {"#D55E00", ""}, {"#0072B2", "8 4"}, {"#009E73", "2 3"}, {"#CC79A7", "10 3 2 3"}, {"#000000", "1 4"},
};

// The member pointer lets one loop draw all the panels, each reading its own count from the same
// rows.
struct TFaultKind {
    const char *Title;
    long TSweepFaults::*Count;
};
constexpr TFaultKind kKinds[] = {
    {"missed: covered by the exact rotation, left without ink (the holes)", &TSweepFaults::Missed},
    {"extra: inked, though the exact rotation covers less than half", &TSweepFaults::Extra},
    {"written more than once", &TSweepFaults::WrittenMoreThanOnce},
};

// Coordinates to a tenth, ticks to the range's finest decimals: written by
// hand, the same in every locale (and without the streams' code, which the
// page's WebAssembly would pay for).
std::string Number(double v)
{
    // 123.456 becomes 1235 tenths and so 123.5; a whole value such as 64 is written without a
    // point.
    return ScaledText(std::llround(v * 10), 1);
}

std::string TickText(double v)
{
    // The factor has to be ten to the power kMostSweepDecimals, or the ticks are written at the
    // wrong scale. Rounding here also hides the small errors of adding up tick steps.
    return ScaledText(std::llround(v * 1e6), kMostSweepDecimals);
}

// The document, part after part.
class TSvgText {
public:
    std::string text;
    // There is no overload for double: passing one would be ambiguous and not compile, so
    // fractions have to go through Number or TickText.
    TSvgText &operator<<(const char *part)
    {
        text += part;
        return *this;
    }
    TSvgText &operator<<(const std::string &part)
    {
        text += part;
        return *this;
    }
    // Without this overload a character would be promoted to int and written as its code, a space
    // as 32.
    TSvgText &operator<<(char c)
    {
        text += c;
        return *this;
    }
    TSvgText &operator<<(long v)
    {
        text += std::to_string(v);
        return *this;
    }
    TSvgText &operator<<(int v)
    {
        text += std::to_string(v);
        return *this;
    }
};

// A tick step of 1, 2 or 5 times a power of ten (or for angles a step that
// divides a turn) giving at most about `most` ticks over `span`.
double TickStep(double span, int most, bool angles)
{
    // The first step that gives between a third of `most` and `most` ticks is taken: a span of 360
    // with at most 8 tries 15 (24 ticks) and 30 (12), then takes 45 (8). Spans that fit none fall
    // through to the decimal steps.
    static const double turns[] = {15, 30, 45, 90, 180, 360};
    if (angles)
        for (double t : turns)
            if (span / t <= most && span / t >= most / 3.0)
                return t;
    // For a span of 37 and at most 4 ticks, 9.25 gives the power 1; steps 1, 2 and 5 are too many
    // ticks, and 10 gives 3.7. The lower bound of 1e-9 keeps the logarithm away from 0 when every
    // count is 0.
    double step = std::pow(10.0, std::floor(std::log10(std::max(span, 1e-9) / most)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (span / (step * m) <= most)
            return step * m;
    return step * 10;
}

} // namespace

// Can be drawn while the sweep is still running: the axis covers the whole range, while the lines
// reach only as far as the finished rows.
std::string SweepSvg(const TSweep &sweep)
{
    const TSweepRange &r = sweep.Range();
    const double unit = static_cast<double>(PowerOfTen(r.Decimals));
    const double from = static_cast<double>(r.First) / unit;
    const double to = static_cast<double>(r.First + r.Step * (r.Count - 1)) / unit;
    // A range of one angle would divide by zero in xOf; with a span of 1 its point lies on the
    // left edge.
    const double span = to > from ? to - from : 1;
    auto xOf = [&](double angle) { return kLeft + (angle - from) / span * (kRight - kLeft); };
    const std::vector<TSweepRow> &rows = sweep.Rows();
    const std::vector<TMethod> &methods = Methods();
    const int height = kLegendHeight + 3 * kPanelStep;

    TSvgText svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << kPlotWidth << ' ' << height
        << "\" width=\"" << kPlotWidth << "\" height=\"" << height
        << "\" font-family=\"DejaVu Sans, Liberation Sans, Arial, sans-serif\" font-size=\"12\" data-from=\""
        << TickText(from) << "\" data-to=\"" << TickText(to) << "\" data-left=\"" << kLeft << "\" data-right=\""
        << kRight << "\">\n";
    svg << "<title>The faults of every method by angle, from " << TickText(from) << " to " << TickText(to)
        << "</title>\n";
    svg << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";

    // The legend: every method's line and name.
    for (std::size_t i = 0; i < methods.size(); ++i) {
        const TLineStyle &st = kLineStyles[i % std::size(kLineStyles)];
        const int x = kLeft + static_cast<int>(i) * 130;
        svg << "<line x1=\"" << x << "\" y1=\"20\" x2=\"" << x + 36 << "\" y2=\"20\" stroke=\"" << st.Colour
            << "\" stroke-width=\"2.5\"" << (*st.Dash ? std::string(" stroke-dasharray=\"") + st.Dash + "\"" : "")
            << "/>\n<text x=\"" << x + 42 << "\" y=\"24\">" << methods[i].Name << "</text>\n";
    }

    for (int k = 0; k < 3; ++k) {
        const TFaultKind &kind = kKinds[k];
        const int top = kLegendHeight + k * kPanelStep + kPanelTitle;
        const int bottom = top + kPanelHeight;
        long most = 0;
        for (const TSweepRow &row : rows)
            for (const TSweepFaults &f : row.Methods)
                if (f.Done)
                    most = std::max(most, f.*kind.Count);
        // Counts are whole, so a step is never below 1. A highest count of 37 gives steps of 10
        // and a top of 40; with all counts 0 the top is still one step, which keeps yOf from
        // dividing by zero.
        const double yStep = std::max(1.0, std::ceil(TickStep(static_cast<double>(most), 4, false)));
        const double yTop = std::max(yStep, std::ceil(static_cast<double>(most) / yStep) * yStep);
        // SVG's y grows downwards, so a count is taken off the bottom edge: 37 of 40 lies 120.25
        // units above it.
        auto yOf = [&](double v) { return bottom - v / yTop * kPanelHeight; };

        svg << "<g>\n<text x=\"" << kLeft << "\" y=\"" << top - 8 << "\" font-weight=\"bold\">" << kind.Title
            << "</text>\n";
        svg << "<rect x=\"" << kLeft << "\" y=\"" << top << "\" width=\"" << kRight - kLeft << "\" height=\""
            << kPanelHeight << "\" fill=\"none\" stroke=\"#767676\"/>\n";
        // The count's ticks, with faint lines across.
        for (double v = 0; v <= yTop + yStep / 2; v += yStep) {
            const std::string y = Number(yOf(v));
            svg << "<line x1=\"" << kLeft - 4 << "\" y1=\"" << y << "\" x2=\"" << kRight << "\" y2=\"" << y
                << "\" stroke=\"#dddddd\"/>\n<text x=\"" << kLeft - 8 << "\" y=\"" << Number(yOf(v) + 4)
                << "\" text-anchor=\"end\">" << static_cast<long>(v) << "</text>\n";
        }
        // The angle's ticks.
        const double xStep = TickStep(span, 8, true);
        // Starts at the first multiple of the step that is not below `from`: from -100 with steps
        // of 30 that is -90. The small allowance keeps a last tick that rounding has pushed just
        // past `to`.
        for (double a = std::ceil(from / xStep) * xStep; a <= to + xStep * 1e-9; a += xStep) {
            const std::string x = Number(xOf(a));
            svg << "<line x1=\"" << x << "\" y1=\"" << bottom << "\" x2=\"" << x << "\" y2=\"" << bottom + 4
                << "\" stroke=\"#767676\"/>\n<text x=\"" << x << "\" y=\"" << bottom + 17
                << "\" text-anchor=\"middle\">" << TickText(a) << "</text>\n";
        }
        svg << "<text x=\"" << (kLeft + kRight) / 2 << "\" y=\"" << bottom + 31
            << "\" text-anchor=\"middle\">angle (degrees)</text>\n";
        // The methods' lines, the reference's first (beneath the others).
        for (std::size_t i = methods.size(); i-- > 0;) {
            // The index runs from the last method down to 0, so the first method's line is drawn
            // last and lies on top.
            const TLineStyle &st = kLineStyles[i % std::size(kLineStyles)];
            std::string points;
            for (long j = 0; j < static_cast<long>(rows.size()); ++j) {
                const TSweepFaults &f = rows[static_cast<std::size_t>(j)].Methods[i];
                // A failed angle adds no point, so the line runs straight from the angle before it
                // to the one after.
                if (!f.Done)
                    continue;
                const double angle = static_cast<double>(r.First + r.Step * j) / unit;
                points += (points.empty() ? "" : " ") + Number(xOf(angle)) + "," +
                          Number(yOf(static_cast<double>(f.*kind.Count)));
            }
            if (points.empty())
                continue;
            svg << "<polyline fill=\"none\" stroke=\"" << st.Colour << "\" stroke-width=\"2\""
                << (*st.Dash ? std::string(" stroke-dasharray=\"") + st.Dash + "\"" : "") << " points=\"" << points
                << "\"><title>" << methods[i].Name << "</title></polyline>\n";
            // A polyline of a single point shows nothing, so a lone row gets a dot. The points
            // text is then one "x,y" pair, which is split at its comma.
            if (rows.size() == 1)
                svg << "<circle cx=\"" << points.substr(0, points.find(',')) << "\" cy=\""
                    << points.substr(points.find(',') + 1) << "\" r=\"3\" fill=\"" << st.Colour << "\"/>\n";
        }
        svg << "</g>\n";
    }
    svg << "</svg>\n";
    return svg.text;
}

} // namespace rotation
