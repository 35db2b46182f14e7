/*
 * Puts an explanation and the facts of its run into English, at two depths. ExplanationReason
 * tells in prose why a pixel looks as it does, and ExplanationText gives the numbers behind it;
 * ExplanationLayers joins the two. While the prose is built, the words that need explaining are
 * noted in a TReasonTerms, whose Lines must be asked for last, when all of them are known. Nothing
 * is kept between calls: each text is made from its arguments alone.
 */
#include "core/explanationwords.h"

#include "core/command.h"
#include "core/explaintexts.h"
#include "core/numbertext.h"

#include <algorithm>

namespace rotation {

std::string ColourWords(TRGB c)
{
    const std::string rgb =
        "(" + std::to_string(c.R) + ", " + std::to_string(c.G) + ", " + std::to_string(c.B) + ")";
    // Pure white is named without its numbers, as the word already says them; the other answers
    // carry the RGB values, so that two close colours can be told apart.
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
    // The sign is spelt as its two UTF-8 bytes, so the text does not depend on the character set
    // the compiler uses for literals.
    return ShortestDecimalText(degrees) + "\xC2\xB0"; // °
}

namespace {

std::string StartNoun(const TRunFacts &facts)
{
    // A bare noun phrase with its article, so that it fits in the middle of a sentence, as in "a
    // copy of the text" or "it held the text".
    return facts.FromPicture ? "the picture the scan started from" : "the text";
}

// What the last "Draw" did when it failed, and so what the picture is.
std::string FailureWords(const TRunFacts &facts)
{
    const std::string failed = "\"Draw\" failed: " + ErrorBoxText(facts.Failure);
    if (!facts.FailedBeforeScan)
        return failed + " Its scan stopped there; the picture is as the error left it.";
    // Only a failure before the scan gets this far, so ScanStarted can no longer mean the failed
    // run's own scan: it speaks of an earlier one, whose picture is still there.
    if (facts.ScanStarted)
        return failed + " It stopped before its scan; the picture below is the one the scan before it left.";
    return failed + " It stopped before its scan: no scan wrote this picture.";
}

// What left a pixel that the scan never wrote white: the clearing, or the
// picture the scan started from.
std::string LeftWhite(const TPixelExplanation &e, const TRunFacts &facts)
{
    // A pixel of another colour was not left white by anything, so no cause is named. The other
    // answers begin with a comma, because the callers append them directly to the colour's words.
    if (e.Colour.R != 255 || e.Colour.G != 255 || e.Colour.B != 255)
        return "";
    return facts.FromPicture ? ", as " + StartNoun(facts) + " left it" : ", as the clearing left it";
}

// "a copy of a copy of the text"
std::string CopyWords(int generation, const TRunFacts &facts)
{
    // From four on, the repeated phrase gives way to a count: generation 2 is "a copy of a copy of
    // the text", generation 4 is "the text copied 4 times over". Generation 0 runs no round of the
    // loop and gives the start alone.
    if (generation >= 4)
        return StartNoun(facts) + " copied " + std::to_string(generation) + " times over";
    std::string words;
    for (int i = 0; i < generation; ++i)
        words += "a copy of ";
    return words + StartNoun(facts);
}

// Two lines of text for one quantity of a carried point: its name, then x and
// y a line each, the value and beside it its exact form (none: no column).
void TwoLines(std::string &text, const char *name, const std::string &x, const std::string &xExact,
              const std::string &y, const std::string &yExact)
{
    auto line = [&text](const std::string &label, const char *axis, const std::string &value,
                        const std::string &exact) {
        std::string l = "    " + label;
        // Four spaces and up to 14 characters of label fill 18 columns, which puts the axis
        // letters under each other. A longer label would be cut by the resize. The y line passes
        // an empty label and still keeps the column.
        l.resize(18, ' ');
        l += axis;
        l += " = " + value;
        if (!exact.empty()) {
            // The exact forms start at column 48. A value that already reaches it is not cut but
            // followed by two spaces, so the two can never run together.
            if (l.size() < 48)
                l.resize(48, ' ');
            else
                l += "  ";
        }
        text += l + exact + "\n";
    };
    line(name, "x", x, xExact);
    line("", "y", y, yExact);
}

// The numbers of a carried point, as far as they were worked out, each with
// its exact form beside it when `bits`.
void Numbers(std::string &text, const TCarriedPoint &c, const char *turned, bool bits)
{
    // Without `bits` both lambdas return an empty string, which TwoLines takes as having no second
    // column.
    const auto hex = [bits](double v) { return bits ? HexText(v) : std::string(); };
    const auto image = [bits](Extended v) { return bits ? BitsText(v) : std::string(); };
    // Steps says how far the calculation came, and its values are compared as ordered: a point
    // that reached a later step has the earlier quantities too. A quantity beyond the last step
    // reached is not printed.
    if (c.Steps >= TCarriedPoint::kWorld)
        TwoLines(text, "world point", ShortestDecimalText(c.WorldX), hex(c.WorldX), ShortestDecimalText(c.WorldY),
                 hex(c.WorldY));
    if (c.Steps >= TCarriedPoint::kTurned)
        TwoLines(text, turned, ShortestDecimalText(c.TurnedX), hex(c.TurnedX), ShortestDecimalText(c.TurnedY),
                 hex(c.TurnedY));
    // A point that did not reach the rounding has neither pixel coordinates nor a target, so its
    // fault closes the list and nothing below may read them.
    if (c.Steps < TCarriedPoint::kRounded) {
        text += "    then: " + ErrorBoxText(c.Fault) + "\n";
        return;
    }
    TwoLines(text, "in pixels", DecimalText(c.PixelX, kExtendedDigits), image(c.PixelX),
             DecimalText(c.PixelY, kExtendedDigits), image(c.PixelY));
    std::string rounded = "    rounded to    " + PixelText(c.To);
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
        // Each tie's clause ends with a semicolon that separates it from the next; the last one
        // has nothing to separate and is dropped. At least one clause was added, since the outer
        // test asks for TieX or TieY.
        rounded.pop_back();
    }
    if (!c.Inside)
        rounded += ", outside the picture";
    text += rounded + "\n";
}

// "x 41.9999999999999999653, y 216.000000000000000000: (42, 216)"
std::string Landing(const TCarriedPoint &c)
{
    // The fault stands in for the landing place, as PixelX, PixelY and To are worked out only by
    // the last step.
    if (c.Steps < TCarriedPoint::kRounded)
        return ErrorBoxText(c.Fault);
    return "lands at x " + DecimalText(c.PixelX, kExtendedDigits) + ", y " +
           DecimalText(c.PixelY, kExtendedDigits) + ": " + PixelText(c.To) +
           (c.Inside ? "" : ", outside the picture");
}

} // namespace

// The parts come in a fixed order: the failure if there was one, what decided the pixel's content,
// where its own point went, and last the hole or the reason why the copy does not reach the pixel.
// The last two depend on more than Origin, so they stand outside the switch and can follow any
// case whose conditions they meet.
std::string ExplanationText(const TPixelExplanation &e, const TRunFacts &facts, bool bits)
{
    std::string text;
    const std::string pixel = PixelText(e.Pixel);
    const std::string start = StartNoun(facts);
    const std::string turnedBy = "turned by " + Degrees(facts.Degrees);

    if (!facts.Failure.empty())
        text += FailureWords(facts) + "\n\n";

    switch (e.Origin) {
    case TPixelOrigin::Scan: {
        // Writers and Chain answer different questions: Writers are the sources of all writes to
        // this one pixel, while Chain follows the content back from the last write, through one
        // pixel after another, to the start.
        const std::size_t n = e.Writers.size();
        text += "Pixel " + pixel + " is " + ColourWords(e.Colour) + ": the scan wrote it " +
                (n == 1 ? "once" : (n == 2 ? "twice" : std::to_string(n) + " times")) + ".\n";
        text += "It is " + CopyWords(e.Generation(), facts) + " (generation " + std::to_string(e.Generation()) +
                ").\n\n";
        text += e.Chain.size() == 1 ? "How it got here:\n" : "How it got here, the last write first:\n";
        for (std::size_t i = 0; i < e.Chain.size(); ++i) {
            const TCarriedPoint &c = e.Chain[i];
            text += std::to_string(i + 1) + ". From pixel " + PixelText(c.From) + " to " + PixelText(c.To) + ", " +
                    turnedBy + ":\n";
            Numbers(text, c, "turned", bits);
            // The sentence leads from one link to the next: what the scan found in this link's
            // source is what the next link explains. Only the last link's source still held the
            // start.
            if (i + 1 < e.Chain.size())
                text += "   When the scan read " + PixelText(c.From) +
                        ", it held a copy that the scan had put there:\n";
            else
                text += "   When the scan read " + PixelText(c.From) + ", it held " + start + ".\n";
        }
        // With a single write the list would only name the source that the chain above has already
        // given.
        if (n > 1) {
            text += "\nEvery write to " + pixel + ", in scan order, from:";
            for (std::size_t i = 0; i < n; ++i)
                text += (i == 0 ? " " : ", ") + PixelText(e.Writers[i]);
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

    // This is for a pixel that kept its content yet was read as not white, so that its point was
    // carried elsewhere. For a written pixel the paragraph is left out.
    if (e.Rotated && e.Origin != TPixelOrigin::Scan) {
        text += "\nThe scan read it as not white and carried its point on, " + turnedBy + ":\n";
        Numbers(text, e.OwnPoint, "turned", bits);
    }

    if (e.Hole) {
        const TCarriedPoint &b = e.TurnedBack;
        // "Also" follows a sentence that has already said what the pixel holds, as for one that
        // still shows the start; a cleared pixel is simply a hole.
        text += std::string("\n") + (e.Origin == TPixelOrigin::Clearing ? "It is a hole" : "It is also a hole") +
                " in the rotated copy. Turned back by " + Degrees(facts.Degrees) +
                ", its point comes from pixel " + PixelText(b.To) + ", which was not white before the scan:\n";
        Numbers(text, b, "turned back", bits);
        text += "So the exact rotation covers " + pixel +
                " (the inverse scan, which turns every pixel back, paints it).\n";
        text += "But the scan carries every pixel forward, to the pixel nearest its rotated point, and the points "
                "of " +
                PixelText(b.To) + " and the pixels around it land elsewhere:\n";
        // Landing prints the coordinates with all their digits, so the list shows the rounding
        // missing this pixel even where it does so by very little.
        for (const TCarriedPoint &c : e.Around)
            text += "    " + PixelText(c.From) + " " + Landing(c) + "\n";
        if (e.Around.size() < 9)
            text += "    (the others around it were white when the scan read them: not rotated)\n";
        text += "None of them rounds to " + pixel + ", and no other point does: nothing was written here.\n";
    } else if (e.Writers.empty() && e.TurnedBack.Steps == TCarriedPoint::kRounded &&
               e.Origin != TPixelOrigin::Start) {
        // Reached by an unwritten pixel that is no hole and whose turned-back point could be
        // rounded. One that still shows the start is excluded, since its content needs no rotated
        // copy to account for it. Inside then chooses between the two reasons: a white source, or
        // one beyond the picture.
        const TCarriedPoint &b = e.TurnedBack;
        text += "\nTurned back by " + Degrees(facts.Degrees) + ", its point comes from pixel " + PixelText(b.To) +
                (b.Inside ? ", which was white before the scan" : ", outside the picture") +
                ": the rotated copy does not cover it.\n";
    }
    return text;
}

std::string Near(const TCarriedPoint &c)
{
    // Two decimals are enough for prose; the full digits are left to Numbers and Landing. The
    // point must have reached kRounded, which Lands makes sure of before it calls this.
    return "(" + RoundedDecimalText(RoundToDouble(c.PixelX), 2) + ", " +
           RoundedDecimalText(RoundToDouble(c.PixelY), 2) + ")";
}

// Explains just the words whose flags were raised, in this fixed order and not in the order of
// their use. ExplanationReason raises World and TurnedBack itself and Halfway through Lands.
std::string TReasonTerms::Lines() const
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
    if (Shear)
        text += "  shear: a pass that slides every row (or every column) of the picture along itself by a "
                "whole number of pixels, each its own; three of them make the rotation.\n";
    if (Ink)
        text += "  ink: how far a pixel is from white, by its darkest channel: 0 for white, 255 for black.\n";
    if (Coverage)
        text += "  coverage: how much of a pixel the rotated ink covers, from 0 to 1; the pixel is painted that "
                "much of the way to dark red.\n";
    // With no flag raised the result stays empty, so a text without special words gets no heading
    // either.
    return text.empty() ? text : "\nThe words:\n" + text;
}

// Gives a phrase that begins with its verb, for the caller to put a subject before it. It also
// raises Halfway in `terms` when it uses that word, so it has to be called before the terms'
// Lines.
std::string Lands(const TCarriedPoint &c, TReasonTerms &terms)
{
    if (c.Steps < TCarriedPoint::kRounded)
        return "fails on the way: " + ErrorBoxText(c.Fault);
    std::string words = "lands at " + Near(c) + ", in pixel " + PixelText(c.To);
    // The halfway value itself, and the even pixel it goes to.
    if (c.TieX || c.TieY) {
        terms.Halfway = true;
        // Two decimals lose nothing on a coordinate that is a tie, as its fraction is exactly one
        // half: 187.5 stays 187.5 and goes to 188. The other coordinate may be shortened, but it
        // is not printed.
        const std::string x = RoundedDecimalText(RoundToDouble(c.PixelX), 2);
        const std::string y = RoundedDecimalText(RoundToDouble(c.PixelY), 2);
        // When this fails, exactly one of the two is a tie, so TieX alone is enough to pick the
        // axis, its value and its target below.
        if (c.TieX && c.TieY)
            words += " (its x and y, " + x + " and " + y + ", are halfway and go to the even " +
                     std::to_string(c.To.X) + " and " + std::to_string(c.To.Y) + ")";
        else
            words += std::string(" (its ") + (c.TieX ? "x, " + x : "y, " + y) +
                     ", is halfway and goes to the even " + std::to_string(c.TieX ? c.To.X : c.To.Y) + ")";
    }
    return c.Inside ? words : words + ", outside the picture";
}

std::string ExplanationReason(const TPixelExplanation &e, const TRunFacts &facts, bool byGeneration)
{
    std::string text;
    TReasonTerms terms;
    const std::string pixel = PixelText(e.Pixel);
    const std::string start = StartNoun(facts);
    if (!facts.Failure.empty())
        text += FailureWords(facts) + "\n";
    switch (e.Origin) {
    case TPixelOrigin::Scan: {
        const std::size_t n = e.Writers.size();
        // A pixel of origin Scan must have at least one link in Chain: front and back are taken
        // without a test. The front is the last write, the one that decided the colour.
        const TCarriedPoint &last = e.Chain.front();
        text += "Pixel " + pixel + " is " + ColourWords(e.Colour) + ": the scan wrote it " +
                (n == 1 ? "once" : (n == 2 ? "twice" : std::to_string(n) + " times")) + ". ";
        terms.World = true;
        text += "The world point of pixel " + PixelText(last.From) + ", turned by " + Degrees(facts.Degrees) +
                ", " + Lands(last, terms) + ". ";
        if (n > 1)
            text += "Another " + std::string(n == 2 ? "point lands" : "points land") +
                    " in it as well: the rotation lays the picture's pixels over the grid at an angle, and some "
                    "pixels catch two points. ";
        // Generation 1 means that the source still held the start when it was read. For a later
        // one the text names the pixel at the far end of the chain, where the start was picked up,
        // and leaves the links between to ExplanationText.
        if (e.Generation() == 1)
            text += "Pixel " + PixelText(last.From) + " held " + start + ": this is a copy of it.\n";
        else
            text += "But " + PixelText(last.From) +
                    " held a copy that the scan had put there before reading it, so this is " +
                    CopyWords(e.Generation(), facts) + " (generation " + std::to_string(e.Generation()) +
                    "), back to " + start + " at " + PixelText(e.Chain.back().From) + ".\n";
        break;
    }
    case TPixelOrigin::Start:
        text += "Pixel " + pixel + " is " + ColourWords(e.Colour) + ", part of " + start +
                "; the scan never wrote it.";
        if (e.Rotated) {
            // The flag goes up only here, as a Start pixel that was not rotated has no world point
            // in its sentence.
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
        // Looks for the landing of the very pixel that the exact rotation would bring here, among
        // the points in Around. It stays null when that pixel is not in the list, and the sentence
        // then does without a landing place; Lands is called only when one was found.
        const TCarriedPoint *own = nullptr;
        for (const TCarriedPoint &c : e.Around)
            if (c.From.X == b.To.X && c.From.Y == b.To.Y)
                own = &c;
        text += "It is a hole in the rotated copy: turned back by " + Degrees(facts.Degrees) +
                ", it comes from pixel " + PixelText(b.To) +
                ", which was not white before the scan, so the exact rotation covers it. But the scan carries "
                "every pixel forward instead, ";
        text += own ? "and the world point of " + PixelText(b.To) + " " + Lands(*own, terms) +
                          "; no other point lands in " + pixel + " either.\n"
                    : "and no point lands in " + pixel + ".\n";
    } else if (e.Writers.empty() && b.Steps == TCarriedPoint::kRounded && e.Origin != TPixelOrigin::Start) {
        // World stays as it was, because this sentence speaks of the pixel and not of its world
        // point.
        terms.TurnedBack = true;
        text += "Turned back by " + Degrees(facts.Degrees) + ", it comes from pixel " + PixelText(b.To) +
                (b.Inside ? ", which was white before the scan" : ", outside the picture") +
                ": the rotated copy does not cover it, so white is right.\n";
    }
    // The picture on the screen coloured by generation: the colour this
    // pixel shows in, which is not its own.
    if (byGeneration && e.Origin == TPixelOrigin::Scan)
        text += "On the screen, coloured by generation, it shows " +
                std::string(GenerationColourName(static_cast<std::uint32_t>(e.Generation()))) +
                ", the colour of generation " + std::to_string(e.Generation()) + "; the picture itself holds " +
                ColourWords(e.Colour) + ".\n";
    // The glossary comes after every call that can raise a flag; built any earlier, it would lack
    // words used further down.
    return text + terms.Lines();
}

std::string ExplanationLayers(const TPixelExplanation &e, const TRunFacts &facts, bool numbers, bool bits,
                              bool byGeneration)
{
    std::string text = ExplanationReason(e, facts, byGeneration);
    // Asking for `bits` alone brings the numbers too, since the exact forms are only a column
    // beside them. After a failed run both layers open with the failure, as each is a complete
    // text of its own.
    if (numbers || bits)
        text += "\n" + std::string(kNumbersHeading) + "\n" + ExplanationText(e, facts, bits);
    return text;
}

std::string ExplanationHeading(TPoint pixel, const TRunFacts &facts)
{
    // The angle is named only once a scan has started; before that no rotation stands behind the
    // picture.
    return "Pixel " + PixelText(pixel) + (facts.ScanStarted ? ", turned by " + Degrees(facts.Degrees) : "");
}

std::string TotalsText(const TScanCounts &t, long holes, int highestGeneration)
{
    // Only 1 takes the singular, so a count of zero reads "0 pixels". The verb is passed along
    // with the noun where the two must agree, as in "pixel was" and "pixels were".
    auto n = [](long v, const char *one, const char *many) {
        return std::to_string(v) + " " + (v == 1 ? one : many);
    };
    std::string text = "The scan read " + n(t.Read, "pixel", "pixels") + " as not white and rotated " +
                       (t.Read == 1 ? "it" : "them") + ": " + n(t.Writes, "point", "points") +
                       " landed in the picture, " + std::to_string(t.Outside) + " fell outside it.\n";
    text += n(t.WrittenMoreThanOnce, "pixel was", "pixels were") + " written more than once, and " +
            n(holes, "pixel is a hole", "pixels are holes") + ".\n";
    // highestGeneration is used only when something was rotated again; otherwise the sentence does
    // without a number.
    if (t.RotatedAgain == 0)
        text += "No pixel was rotated again after the scan had written it: no copies of copies.\n";
    else
        text += n(t.RotatedAgain, "pixel was", "pixels were") + " rotated again after the scan had written " +
                (t.RotatedAgain == 1 ? "it" : "them") + ": copies of copies, up to generation " +
                std::to_string(highestGeneration) + ".\n";
    return text;
}

} // namespace rotation
