/*
 * Works out why a pixel looks as it does after a scan, and puts it into words. The explainer first
 * marks the pixels that the history says were written and builds the opposite rotation; Explain
 * then collects for one pixel its writers, its chain of copies and its point turned back. The text
 * functions work from that result and the facts of the run alone, without looking at a picture. A
 * carried point records in Steps how far its arithmetic got, and a reader has to test that before
 * using the later values.
 */
#include "core/explanation.h"

#include "core/command.h"
#include "core/turnback.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rotation {

namespace {

// A point outside the raster counts as white. The bounds are tested before ScanLine is called, so
// callers may pass a turned-back point or a neighbour without checking it first.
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
    // For 187.5 the rounding gives 188 and the rest is -0.5; for 186.5 it gives 186 and the rest
    // is +0.5. Both signs therefore mean a tie.
    tie = rest == Extended(0.5) || rest == Extended(-0.5);
    return n;
}

std::string Pixel(TPoint p)
{
    return "(" + std::to_string(p.X) + ", " + std::to_string(p.Y) + ")";
}

std::string Hex2(unsigned v, int digits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    // Filled from the last digit backwards, four bits at a time. Short values keep their leading
    // zeros, so 0x1F in four digits is "001F"; bits beyond the digits asked for are dropped.
    for (int i = digits - 1; i >= 0; --i, v >>= 4)
        text[static_cast<std::size_t>(i)] = kDigits[v & 0xF];
    return text;
}

std::string ColourWords(TRGB c)
{
    const std::string rgb =
        "(" + std::to_string(c.R) + ", " + std::to_string(c.G) + ", " + std::to_string(c.B) + ")";
    // White has to be tested first: its smallest channel is 255, which would also pass the nearly
    // white test further down.
    if (c.R == 255 && c.G == 255 && c.B == 255)
        return "white";
    if (c.R == kPlotRed && c.G == kPlotGreen && c.B == kPlotBlue)
        return "dark red " + rgb;
    if (c.R == 0 && c.G == 0 && c.B == 0)
        return "black " + rgb;
    // The scan asks only "white or not": a pixel at the text's soft edge
    // that looks white is rotated all the same.
    if (std::min({c.R, c.G, c.B}) >= kNearlyWhite)
        return "nearly white " + rgb + ", but not white";
    return "of the colour " + rgb;
}

std::string Degrees(double degrees)
{
    return ShortestDecimalText(degrees) + "\xC2\xB0"; // °
}

std::string StartNoun(const TRunFacts &facts)
{
    return facts.FromPicture ? "the picture the scan started from" : "the text";
}

// What the last "Draw" did when it failed, and so what the picture is.
std::string FailureWords(const TRunFacts &facts)
{
    const std::string failed = "\"Draw\" failed: " + ErrorBoxText(facts.Failure);
    if (!facts.FailedBeforeScan)
        return failed + " Its scan stopped there; the picture is as the error left it.";
    // ScanStarted speaks of an earlier scan here, since this "Draw" failed before reaching its
    // own.
    if (facts.ScanStarted)
        return failed + " It stopped before its scan; the picture below is the one the scan before it left.";
    return failed + " It stopped before its scan: no scan wrote this picture.";
}

// What left a pixel that the scan never wrote white: the clearing, or the
// picture the scan started from.
std::string LeftWhite(const TPixelExplanation &e, const TRunFacts &facts)
{
    // The clause credits the start of the scan with leaving white, so a pixel of another colour
    // gets an empty string and the caller's sentence still reads on.
    if (e.Colour.R != 255 || e.Colour.G != 255 || e.Colour.B != 255)
        return "";
    return facts.FromPicture ? ", as " + StartNoun(facts) + " left it" : ", as the clearing left it";
}

// "a copy of a copy of the text"
std::string CopyWords(int generation, const TRunFacts &facts)
{
    // Up to three copies are spelled out and more are counted: generation 5 gives "the text copied
    // 5 times over". Generation 0 would give the bare noun.
    if (generation >= 4)
        return StartNoun(facts) + " copied " + std::to_string(generation) + " times over";
    std::string words;
    for (int i = 0; i < generation; ++i)
        words += "a copy of ";
    return words + StartNoun(facts);
}

// One quantity of a carried point: its name, then x and y a line each, the
// value and beside it its exact form.
void Pair(std::string &text, const char *name, const std::string &x, const std::string &xExact,
          const std::string &y, const std::string &yExact)
{
    auto line = [&text](const std::string &label, const char *axis, const std::string &value,
                        const std::string &exact) {
        std::string l = "    " + label;
        // The axis letter stands in column 18 whatever the label. "world point" with its indent
        // takes 15 characters and gets three spaces; a label of more than 14 characters would be
        // cut.
        l.resize(18, ' ');
        l += axis;
        l += " = " + value;
        // The exact form starts at column 48, or two spaces after a value that reaches that far.
        // Without an exact form nothing is padded, so the line has no trailing blanks.
        if (!exact.empty()) {
            if (l.size() < 48)
                l.resize(48, ' ');
            else
                l += "  ";
        }
        text += l + exact + "\n";
    };
    line(name, "x", x, xExact);
    // The empty label is padded like the first one, which puts y right under x.
    line("", "y", y, yExact);
}

// The numbers of a carried point, as far as they were worked out, each with
// its exact form beside it when `bits`.
void Numbers(std::string &text, const TCarriedPoint &c, const char *turned, bool bits)
{
    const auto hex = [bits](double v) { return bits ? HexText(v) : std::string(); };
    const auto image = [bits](Extended v) { return bits ? BitsText(v) : std::string(); };
    // The comparisons rely on the order kWorld, kTurned, kRounded of the steps: a point that got
    // further also has the values of the earlier steps.
    if (c.Steps >= TCarriedPoint::kWorld)
        Pair(text, "world point", ShortestDecimalText(c.WorldX), hex(c.WorldX), ShortestDecimalText(c.WorldY),
             hex(c.WorldY));
    if (c.Steps >= TCarriedPoint::kTurned)
        Pair(text, turned, ShortestDecimalText(c.TurnedX), hex(c.TurnedX), ShortestDecimalText(c.TurnedY),
             hex(c.TurnedY));
    // A fault ends the list here, because the pixel coordinates, the rounded pixel and the tie
    // flags below count only once kRounded is reached.
    if (c.Steps < TCarriedPoint::kRounded) {
        text += "    then: " + ErrorBoxText(c.Fault) + "\n";
        return;
    }
    Pair(text, "in pixels", DecimalText(c.PixelX, kExtendedDigits), image(c.PixelX),
         DecimalText(c.PixelY, kExtendedDigits), image(c.PixelY));
    std::string rounded = "    rounded to    " + Pixel(c.To);
    if (c.TieX || c.TieY) {
        rounded += ", ties to even:";
        // A value halfway between two integers in the int32 range is exact
        // in a double, and shortest there: 187.5, never rounded to 188.
        if (c.TieX)
            rounded += " x " + ShortestDecimalText(RoundToDouble(c.PixelX)) + " is halfway, " +
                       std::to_string(c.To.X) + " is even;";
        if (c.TieY)
            rounded += " y " + ShortestDecimalText(RoundToDouble(c.PixelY)) + " is halfway, " +
                       std::to_string(c.To.Y) + " is even;";
        // Each tie adds a clause ending in a semicolon; this takes off the last one. With x at
        // 187.5 alone the text ends in "x 187.5 is halfway, 188 is even".
        rounded.pop_back();
    }
    if (!c.Inside)
        rounded += ", outside the picture";
    text += rounded + "\n";
}

// "x 41.9999999999999999653, y 216.000000000000000000: (42, 216)"
std::string Landing(const TCarriedPoint &c)
{
    if (c.Steps < TCarriedPoint::kRounded)
        return ErrorBoxText(c.Fault);
    return "lands at x " + DecimalText(c.PixelX, kExtendedDigits) + ", y " +
           DecimalText(c.PixelY, kExtendedDigits) + ": " + Pixel(c.To) + (c.Inside ? "" : ", outside the picture");
}

TCarriedPoint Carry(const TDrawingSurface &surface, TPoint from, const TMatrix3 &M, double z)
{
    // The steps of the scan, each as the surface does it; a fault keeps the
    // steps before it.
    TCarriedPoint c;
    c.From = from;
    try {
        c.WorldX = surface.PixelToWorldX(from.X);
        c.WorldY = surface.PixelToWorldY(from.Y);
        // Steps goes up only after both coordinates of a stage are stored. If the y of the world
        // point faults, x is already set but Steps still says that no world point exists, so
        // readers leave both alone.
        c.Steps = TCarriedPoint::kWorld;
        TVector3 turned;
        surface.VectorTimesMatrix(TVector3{c.WorldX, c.WorldY, z}, M, turned);
        c.TurnedX = turned.x;
        c.TurnedY = turned.y;
        c.Steps = TCarriedPoint::kTurned;
        // The unrounded values are kept beside the rounded pixel: the texts show how near the
        // point came to a pixel's edge, and the views place their cross by them.
        c.PixelX = surface.UnroundedPixelX(c.TurnedX);
        c.PixelY = surface.UnroundedPixelY(c.TurnedY);
        c.To = TPoint{RoundNoting(c.PixelX, c.TieX), RoundNoting(c.PixelY, c.TieY)};
        c.Steps = TCarriedPoint::kRounded;
        // After a fault this line is not reached, so the bounds test cannot pass on a pixel that
        // was not worked out.
        c.Inside = c.To.X >= 0 && c.To.X < surface.ImageWidth() && c.To.Y >= 0 && c.To.Y < surface.ImageHeight();
    } catch (const EMathError &e) {
        // The fault ends here and becomes part of the result. The state is reset before the caller
        // goes on calculating, as it may carry more points after this one.
        ResetFloatingPointState();
        c.Fault = e.what();
    }
    return c;
}

// Whether a point turned back falls on a pixel that was not white before
// the scan: what the inverse scan paints.
bool Covers(const TCarriedPoint &turnedBack, const TRaster &before)
{
    // Inside comes first: it is set once the point has been rounded, so a turn-back that faulted
    // covers nothing.
    return turnedBack.Inside && NonWhiteIn(before, turnedBack.To);
}

} // namespace

// Writes the double as a hexadecimal fraction times a power of two, which loses no bit. 187.5 is
// 1.46484375 times 2 to the 7th: the biased exponent 1030 less 1023 gives 7, the fraction starts
// with the digits 7 and 7 and is zero after them, and the text is "0x1.77p+7".
std::string HexText(double d)
{
    if (std::isnan(d))
        return "nan";
    if (std::isinf(d))
        return d < 0 ? "-inf" : "inf";
    std::uint64_t u;
    // Copying the bytes reads the bit pattern without breaking the language's aliasing rules, as a
    // pointer cast would.
    std::memcpy(&u, &d, sizeof u);
    // The sign comes from its bit and not from a comparison with 0, so that negative zero is told
    // apart: it gives "-0x0p+0".
    const std::string sign = (u >> 63) != 0 ? "-" : "";
    const int biased = static_cast<int>((u >> 52) & 0x7FF);
    std::uint64_t fraction = u & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0 && fraction == 0)
        return sign + "0x0p+0";
    // A subnormal is 0x0.fff...p-1022, as %a writes it.
    const int exponent = biased == 0 ? -1022 : biased - 1023;
    std::string digits;
    // 52 bits: 13 hex digits, the trailing zeros left out.
    for (int shift = 48; shift >= 0 && fraction != 0; shift -= 4) {
        // The highest four bits come first, starting at bit 48.
        digits += "0123456789abcdef"[(fraction >> shift) & 0xF];
        // Clearing the digits already written lets the loop end as soon as only zeros are left,
        // while zeros between digits stay: a fraction of hex 08 writes the 0, still has the 8 to
        // go, and stops after it.
        fraction &= (std::uint64_t{1} << shift) - 1;
    }
    return sign + (biased == 0 ? "0x0" : "0x1") + (digits.empty() ? "" : "." + digits) + "p" +
           (exponent < 0 ? "-" : "+") + std::to_string(exponent < 0 ? -exponent : exponent);
}

std::string BitsText(Extended v)
{
    const TExtendedBits b = v.Bits();
    // The significand goes out in two halves because Hex2 takes an unsigned. Sign and exponent
    // fill 4 digits and the significand 16, so every value has 20; 1.0 reads
    // 0x3FFF8000000000000000.
    return "0x" + Hex2(b.SignExponent, 4) + Hex2(static_cast<unsigned>(b.Significand >> 32), 8) +
           Hex2(static_cast<unsigned>(b.Significand & 0xFFFFFFFFu), 8);
}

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
                // Written by target and not by source: several sources landing in one pixel set
                // the same flag, which is why the number of writers still has to come from the
                // history.
                written_[static_cast<std::size_t>(t.Y) * history_.Width() + t.X] = true;
            }
    if (!facts_.ScanStarted)
        return;
    // The inverse scan's matrix: RotationMatrix of the negated angle, as the
    // command builds it for that scan (its zeros keep their signs, which the
    // transpose of M would not for the angles whose sine is taken as 0).
    try {
        back_ = TurnBackMatrix(surface_, facts_.Degrees);
        // Set only after the matrix has been built. If building it faults, the explainer still
        // works, but TurnBack gives an empty point and no pixel is reported as a hole.
        turns_ = true;
    } catch (const EMathError &) {
        ResetFloatingPointState();
    }
}

TMatrix3 TurnBackMatrix(const TDrawingSurface &surface, double degrees)
{
    TMatrix3 back;
    // The angle is converted first and negated afterwards, so both directions start from the same
    // rounded radians: 30 degrees is undone by exactly the negative of what 30 converts to.
    surface.RotationMatrix(back, -DegreesToRadians(degrees));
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
        // Only the pixel is filled in. Steps keeps its initial value, so callers that ask for
        // kRounded pass over this point.
        TCarriedPoint none;
        none.From = pixel;
        return none;
    }
    return Carry(surface_, pixel, back_, 0);
}

bool TPixelExplainer::IsHole(TPoint pixel) const
{
    // The flag is looked up before any arithmetic is done: a written pixel is no hole, whether or
    // not the exact rotation covers it.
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
    // Rows outside the picture are cut off, so a range from -5 to 10 counts rows 0 to 9, and an
    // empty or reversed range counts none. The same holds for the columns, which the span narrows
    // to those that could be covered; the ones it leaves out cannot be holes.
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
            // Points that fell outside or were not rotated have no target in the picture, so the
            // fate is checked before Target is asked for.
            if (fate != TScanHistory::TFate::Landed)
                continue;
            const TPoint t = history_.Target(source);
            // Right and Bottom lie just past the area, so the margin is one pixel on all sides: an
            // area from 10 to 15 accepts targets 9 to 15, where 10 to 14 are its own columns.
            if (t.X < area.Left - 1 || t.X > area.Right || t.Y < area.Top - 1 || t.Y > area.Bottom)
                continue;
            // The recorded target is a whole pixel; carrying the source again gives the place
            // within it.
            points.push_back(CarryForward(source));
        }
    return points;
}

TPixelExplanation TPixelExplainer::Explain(TPoint pixel) const
{
    TPixelExplanation e;
    e.Pixel = pixel;
    // The pixel has to lie inside the picture: nothing is checked before its bytes are read.
    const std::uint8_t *p = surface_.Bitmap.ScanLine(pixel.Y) + 3 * static_cast<std::ptrdiff_t>(pixel.X);
    // The bytes of a pixel are stored blue, green, red, hence the reversed indices.
    e.Colour = TRGB{p[2], p[1], p[0]};
    // Writers lists the sources of all writes in scan order, while Chain follows the last write
    // back, copy by copy. Its first entry is the write that decided the pixel, its last one the
    // source that still held the starting picture.
    e.Writers = history_.Writers(pixel);
    for (const TPoint source : history_.Chain(pixel))
        e.Chain.push_back(CarryForward(source));
    // A write outranks what was there before. For an unwritten pixel the picture before the scan
    // is asked, not the colour shown now.
    if (!e.Writers.empty())
        e.Origin = TPixelOrigin::Scan;
    else
        e.Origin = NonWhiteIn(before_, pixel) ? TPixelOrigin::Start : TPixelOrigin::Clearing;
    const TScanHistory::TFate fate = history_.Fate(pixel);
    TPoint failedAt;
    // The pixel at which the scan failed counts as rotated whatever fate is recorded for it. Its
    // point is then carried again below, and the fault can be shown with the steps that came
    // before it.
    const bool failedHere = history_.FailedAt(failedAt) && failedAt.X == pixel.X && failedAt.Y == pixel.Y;
    e.Rotated = fate != TScanHistory::TFate::NotRotated || failedHere;
    if (e.Rotated)
        e.OwnPoint = CarryForward(pixel);

    if (turns_) {
        e.TurnedBack = TurnBack(pixel);
        // The same test as IsHole, done on the point already turned back, so that its numbers can
        // be shown without carrying it twice.
        e.Covered = Covers(e.TurnedBack, before_);
        e.Hole = e.Covered && e.Writers.empty();
    }
    if (e.Hole) {
        const TPoint s = e.TurnedBack.To;
        for (int y = s.Y - 1; y <= s.Y + 1; ++y)
            for (int x = s.X - 1; x <= s.X + 1; ++x) {
                const TPoint around{x, y};
                // At the picture's edge some of the nine positions do not exist, so Contains has
                // to be asked before Fate. Neighbours that were not rotated have no landing to
                // show and are left out.
                if (history_.Contains(around) && history_.Fate(around) != TScanHistory::TFate::NotRotated)
                    e.Around.push_back(CarryForward(around));
            }
    }
    return e;
}

std::string ExplanationText(const TPixelExplanation &e, const TRunFacts &facts, bool bits)
{
    std::string text;
    const std::string pixel = Pixel(e.Pixel);
    const std::string start = StartNoun(facts);
    const std::string turnedBy = "turned by " + Degrees(facts.Degrees);

    // A failure is told before anything about the pixel, because it decides how the rest is to be
    // read: the picture may be half scanned or come from an earlier scan.
    if (!facts.Failure.empty())
        text += FailureWords(facts) + "\n\n";

    switch (e.Origin) {
    case TPixelOrigin::Scan: {
        const std::size_t n = e.Writers.size();
        text += "Pixel " + pixel + " is " + ColourWords(e.Colour) + ": the scan wrote it " +
                (n == 1 ? "once" : (n == 2 ? "twice" : std::to_string(n) + " times")) + ".\n";
        text += "It is " + CopyWords(e.Generation(), facts) + " (generation " + std::to_string(e.Generation()) +
                ").\n\n";
        text += e.Chain.size() == 1 ? "How it got here:\n" : "How it got here, the last write first:\n";
        // The chain runs backwards in time. When pixel A was copied to B and B to C, explaining C
        // lists B to C first and A to B second, so the place each entry starts from is the place
        // the next one ends at.
        for (std::size_t i = 0; i < e.Chain.size(); ++i) {
            const TCarriedPoint &c = e.Chain[i];
            text += std::to_string(i + 1) + ". From pixel " + Pixel(c.From) + " to " + Pixel(c.To) + ", " +
                    turnedBy + ":\n";
            Numbers(text, c, "turned", bits);
            // An entry with another one after it read a copy, which that next entry explains; the
            // last one read the starting picture.
            if (i + 1 < e.Chain.size())
                text +=
                    "   When the scan read " + Pixel(c.From) + ", it held a copy that the scan had put there:\n";
            else
                text += "   When the scan read " + Pixel(c.From) + ", it held " + start + ".\n";
        }
        // The chain follows the deciding write alone. This list adds the ones it replaced, and a
        // single write has none.
        if (n > 1) {
            text += "\nEvery write to " + pixel + ", in scan order, from:";
            for (std::size_t i = 0; i < n; ++i)
                text += (i == 0 ? " " : ", ") + Pixel(e.Writers[i]);
            text += ". The last one decides what the pixel holds.\n";
        }
        break;
    }
    case TPixelOrigin::Start:
        text += "Pixel " + pixel + " is " + ColourWords(e.Colour) + ": " + start + ". The scan never wrote it.\n";
        break;
    case TPixelOrigin::Clearing:
        text += "Pixel " + pixel + " is " + ColourWords(e.Colour) + LeftWhite(e, facts) +
                ": the scan never wrote it.\n";
        break;
    }

    // For a pixel the scan wrote this part is left out, even if the pixel was rotated on
    // afterwards.
    if (e.Rotated && e.Origin != TPixelOrigin::Scan) {
        text += "\nThe scan read it as not white and carried its point on, " + turnedBy + ":\n";
        Numbers(text, e.OwnPoint, "turned", bits);
    }

    if (e.Hole) {
        const TCarriedPoint &b = e.TurnedBack;
        // "Also" is for a pixel that was not white to begin with: it shows the starting picture,
        // and the rotated copy misses it as well.
        text += std::string("\n") + (e.Origin == TPixelOrigin::Clearing ? "It is a hole" : "It is also a hole") +
                " in the rotated copy. Turned back by " + Degrees(facts.Degrees) +
                ", its point comes from pixel " + Pixel(b.To) + ", which was not white before the scan:\n";
        Numbers(text, b, "turned back", bits);
        text += "So the exact rotation covers " + pixel +
                " (the inverse scan, which turns every pixel back, paints it).\n";
        text += "But the scan carries every pixel forward, to the pixel nearest its rotated point, and the points "
                "of " +
                Pixel(b.To) + " and the pixels around it land elsewhere:\n";
        for (const TCarriedPoint &c : e.Around)
            text += "    " + Pixel(c.From) + " " + Landing(c) + "\n";
        if (e.Around.size() < 9)
            text += "    (the others around it were white when the scan read them: not rotated)\n";
        text += "None of them rounds to " + pixel + ", and no other point does: nothing was written here.\n";
    } else if (e.Writers.empty() && e.TurnedBack.Steps == TCarriedPoint::kRounded &&
               e.Origin != TPixelOrigin::Start) {
        // To can be used here because the branch asks for kRounded. A turn-back that faulted, or
        // that had no matrix, gives no sentence at all.
        const TCarriedPoint &b = e.TurnedBack;
        text += "\nTurned back by " + Degrees(facts.Degrees) + ", its point comes from pixel " + Pixel(b.To) +
                (b.Inside ? ", which was white before the scan" : ", outside the picture") +
                ": the rotated copy does not cover it.\n";
    }
    return text;
}

namespace {

// A point's pixel coordinates as a reader reads them: to two places.
std::string Near(const TCarriedPoint &c)
{
    // Differences below a hundredth vanish here, so a tie cannot be read off these numbers. Lands
    // tells it from TieX and TieY instead.
    return "(" + RoundedDecimalText(RoundToDouble(c.PixelX), 2) + ", " +
           RoundedDecimalText(RoundToDouble(c.PixelY), 2) + ")";
}

// The terms the reason uses, each said once, after it.
struct TTerms {
    // The flags are set while the sentences are written, and Lines must be called after the last
    // of them. A term used several times is explained once, in a fixed order.
    bool World = false;
    bool TurnedBack = false;
    bool Halfway = false;

    std::string Lines() const
    {
        std::string text;
        if (World)
            text += "  world point: the point of the plane that a pixel stands for; the rotation turns these "
                    "points, and each lands in the pixel nearest to it.\n";
        if (TurnedBack)
            text += "  turned back: the point of the plane that a pixel stands for, rotated by the opposite "
                    "angle, to find where the exact rotation brings it from.\n";
        if (Halfway)
            text += "  halfway: exactly between two pixels; the rounding then takes the even one.\n";
        // With no flag set the result stays empty, so the heading does not appear alone.
        return text.empty() ? text : "\nThe words:\n" + text;
    }
};

// Where a carried point landed, in words: "lands at (150.11, 11.51), in
// pixel (150, 12)", naming a halfway value.
std::string Lands(const TCarriedPoint &c, TTerms &terms)
{
    // A point that faulted has no pixel to name; the message takes the place of the landing and no
    // term is marked.
    if (c.Steps < TCarriedPoint::kRounded)
        return "fails on the way: " + ErrorBoxText(c.Fault);
    std::string words = "lands at " + Near(c) + ", in pixel " + Pixel(c.To);
    if (c.TieX || c.TieY) {
        terms.Halfway = true;
        // One phrase covers the three cases: "x and y are", "x is" or "y is", followed by
        // "halfway".
        words += std::string(" (its ") + (c.TieX && c.TieY ? "x and y are" : (c.TieX ? "x is" : "y is")) +
                 " halfway, rounded to the even pixel)";
    }
    return c.Inside ? words : words + ", outside the picture";
}

} // namespace

std::string ExplanationReason(const TPixelExplanation &e, const TRunFacts &facts)
{
    std::string text;
    TTerms terms;
    const std::string pixel = Pixel(e.Pixel);
    const std::string start = StartNoun(facts);
    if (!facts.Failure.empty())
        text += FailureWords(facts) + "\n";
    switch (e.Origin) {
    case TPixelOrigin::Scan: {
        const std::size_t n = e.Writers.size();
        // Needs a chain with at least one entry, which a pixel of origin Scan must have. This
        // entry is the write whose result is on show.
        const TCarriedPoint &last = e.Chain.front();
        text += "Pixel " + pixel + " is " + ColourWords(e.Colour) + ": the scan wrote it " +
                (n == 1 ? "once" : (n == 2 ? "twice" : std::to_string(n) + " times")) + ". ";
        terms.World = true;
        text += "The world point of pixel " + Pixel(last.From) + ", turned by " + Degrees(facts.Degrees) + ", " +
                Lands(last, terms) + ". ";
        // With two writers there is one other point, so the singular is used; from three on it is
        // the plural.
        if (n > 1)
            text += "Another " + std::string(n == 2 ? "point lands" : "points land") +
                    " in it as well: the rotation lays the picture's pixels over the grid at an angle, and some "
                    "pixels catch two points. ";
        // Generation 1 means that the source still held the starting picture. From 2 on, the pixel
        // it was copied from had itself been written before the scan read it, and the end of the
        // chain names where the copying began.
        if (e.Generation() == 1)
            text += "Pixel " + Pixel(last.From) + " held " + start + ": this is a copy of it.\n";
        else
            text += "But " + Pixel(last.From) +
                    " held a copy that the scan had put there before reading it, so this is " +
                    CopyWords(e.Generation(), facts) + " (generation " + std::to_string(e.Generation()) +
                    "), back to " + start + " at " + Pixel(e.Chain.back().From) + ".\n";
        break;
    }
    case TPixelOrigin::Start:
        text += "Pixel " + pixel + " is " + ColourWords(e.Colour) + ", part of " + start +
                "; the scan never wrote it.";
        if (e.Rotated) {
            terms.World = true;
            text += " The scan read it as not white and carried its world point on: it " +
                    Lands(e.OwnPoint, terms) + ".";
        }
        text += "\n";
        break;
    case TPixelOrigin::Clearing:
        text += "Pixel " + pixel + " is " + ColourWords(e.Colour) + LeftWhite(e, facts) +
                ": no rotated point landed in it.\n";
        break;
    }
    const TCarriedPoint &b = e.TurnedBack;
    if (e.Hole) {
        terms.TurnedBack = terms.World = true;
        // Looks among the neighbours for the source itself, whose landing explains the hole best.
        // It stays null where the history has that source as not rotated, as when the scan stopped
        // before reaching it; the sentence then does without a landing.
        const TCarriedPoint *own = nullptr;
        for (const TCarriedPoint &c : e.Around)
            if (c.From.X == b.To.X && c.From.Y == b.To.Y)
                own = &c;
        text += "It is a hole in the rotated copy: turned back by " + Degrees(facts.Degrees) +
                ", it comes from pixel " + Pixel(b.To) +
                ", which was not white before the scan, so the exact rotation covers it. But the scan carries "
                "every pixel forward instead, ";
        text += own ? "and the world point of " + Pixel(b.To) + " " + Lands(*own, terms) +
                          "; no other point lands in " + pixel + " either.\n"
                    : "and no point lands in " + pixel + ".\n";
    } else if (e.Writers.empty() && b.Steps == TCarriedPoint::kRounded && e.Origin != TPixelOrigin::Start) {
        terms.TurnedBack = true;
        text += "Turned back by " + Degrees(facts.Degrees) + ", it comes from pixel " + Pixel(b.To) +
                (b.Inside ? ", which was white before the scan" : ", outside the picture") +
                ": the rotated copy does not cover it, so white is right.\n";
    }
    // The words come last, as the flags are complete only once all sentences above have been put
    // together.
    return text + terms.Lines();
}

std::string ExplanationLayers(const TPixelExplanation &e, const TRunFacts &facts, bool numbers, bool bits)
{
    std::string text = ExplanationReason(e, facts);
    // Bits are shown beside the numbers, so asking for bits alone brings the numbers too.
    if (numbers || bits)
        text += "\n" + std::string(kNumbersHeading) + "\n" + ExplanationText(e, facts, bits);
    return text;
}

std::pair<TMagnifiedView, TMagnifiedView> ExplanationViews(const TPixelExplainer &explainer,
                                                           const TPixelExplanation &e)
{
    TMagnifiedView target;
    target.Centre = e.Pixel;
    // The rectangle ends one past its last pixel, hence the + 1. With a radius of 3 around column
    // 10 it runs from 7 to 14 and shows columns 7 to 13, with the pixel in the middle.
    target.Dots = explainer.PointsNear(TPixelRect{e.Pixel.X - kViewRadius, e.Pixel.Y - kViewRadius,
                                                  e.Pixel.X + kViewRadius + 1, e.Pixel.Y + kViewRadius + 1});
    const std::string pixel = Pixel(e.Pixel);
    const std::size_t writes = e.Writers.size();
    if (writes > 0) {
        target.Marked = e.Writers;
        target.Caption = pixel + (writes == 1 ? ": one point landed in it"
                                              : ": " + std::to_string(writes) + " points landed in it");
    } else if (e.Hole) {
        // Nothing landed in a hole, so the marks go to the points that could have been expected
        // there: those of the source and its rotated neighbours.
        for (const TCarriedPoint &c : e.Around)
            target.Marked.push_back(c.From);
        target.Caption = pixel + ": a hole, no point in it";
    } else {
        target.Caption = pixel + ": no point landed in it";
    }

    TMagnifiedView source;
    // The chain comes first, so a written pixel shows where its last write came from. An unwritten
    // one shows where it turns back to, if that lies in the picture. When neither holds, the
    // second view keeps its initial state, with no centre or caption set.
    if (!e.Chain.empty()) {
        source.Centre = e.Chain.front().From;
        source.Caption = "Where it came from: " + Pixel(source.Centre);
    } else if (e.TurnedBack.Steps == TCarriedPoint::kRounded && e.TurnedBack.Inside) {
        source.Centre = e.TurnedBack.To;
        source.Cross = true;
        // The cross takes the unrounded place, which may be anywhere within the centre pixel,
        // while the centre itself is the rounded one.
        source.CrossX = RoundToDouble(e.TurnedBack.PixelX);
        source.CrossY = RoundToDouble(e.TurnedBack.PixelY);
        source.Caption = "Turned back: from " + Pixel(source.Centre) + ", the cross";
    }
    return {target, source};
}

std::string ExplanationHeading(TPoint pixel, const TRunFacts &facts)
{
    // Without a scan there is no angle to name, and the heading is the pixel alone.
    return "Pixel " + Pixel(pixel) + (facts.ScanStarted ? ", turned by " + Degrees(facts.Degrees) : "");
}

TViewLegend ViewLegend(const TPixelExplanation &e)
{
    TViewLegend legend;
    legend.Dot = "a rotated point, where it lies exactly";
    // The one entry that depends on the pixel; it has to match what ExplanationViews marks, which
    // differs between holes and written pixels.
    legend.MarkedDot =
        e.Hole ? "the points of the source and those around it" : "the points that landed in the framed pixel";
    legend.Frame = "the pixel named above the view";
    legend.Cross = "the hole's own point, turned back exactly";
    legend.NearlyWhite = "nearly white, but not white: the scan rotates it too";
    return legend;
}

std::string TotalsText(const TScanTotals &t, long holes)
{
    auto n = [](long v, const char *one, const char *many) {
        // Only 1 takes the singular: "1 pixel", but "0 pixels". The verb is part of the word
        // passed in where it has to change too, as in "pixel was" and "pixels were".
        return std::to_string(v) + " " + (v == 1 ? one : many);
    };
    std::string text = "The scan read " + n(t.Rotated, "pixel", "pixels") + " as not white and rotated " +
                       (t.Rotated == 1 ? "it" : "them") + ": " + n(t.Writes, "point", "points") +
                       " landed in the picture, " + std::to_string(t.Outside) + " fell outside it.\n";
    text += n(t.WrittenTwice, "pixel was", "pixels were") + " written more than once, and " +
            n(holes, "pixel is a hole", "pixels are holes") + ".\n";
    // The highest generation is named only where something was copied again; otherwise the
    // sentence says that there are no copies of copies.
    if (t.RotatedAgain == 0)
        text += "No pixel was rotated again after the scan had written it: no copies of copies.\n";
    else
        text += n(t.RotatedAgain, "pixel was", "pixels were") + " rotated again after the scan had written " +
                (t.RotatedAgain == 1 ? "it" : "them") + ": copies of copies, up to generation " +
                std::to_string(t.HighestGeneration) + ".\n";
    return text;
}

} // namespace rotation
