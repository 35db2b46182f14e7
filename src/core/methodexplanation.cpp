/*
 * Tells why one pixel has its colour after a scan, in three outputs built side by side: numbers in
 * Words, plain prose in Reason, JSON name and value pairs in Fields. PlanFor prepares the method's
 * plan on the picture before the scan. ExplainMethodPixel then runs Explained twice, once per
 * number form; Explained writes the common opening and hands over to the method's own function,
 * which works the pixel out again and appends. Colours "before" come from plan.Before, the final
 * colour from `after`. MethodExplanationLayers joins the finished texts.
 */
#include "core/methodexplanation.h"

#include "core/bilinearscan.h"
#include "core/explanationwords.h"
#include "core/ink.h"
#include "core/numbertext.h"

#include <cstdio>

namespace rotation {

namespace {

std::string P(TPoint p)
{
    return "(" + std::to_string(p.X) + ", " + std::to_string(p.Y) + ")";
}

// Grid coordinates are printed as they are, not narrowed to TPoint first, since a shear's source
// may lie outside the picture.
std::string P(TGridPoint p)
{
    return "(" + std::to_string(p.X) + ", " + std::to_string(p.Y) + ")";
}

// Takes 64-bit values so that both kinds of point pass without narrowing.
std::string JsonPair(std::int64_t x, std::int64_t y)
{
    return "[" + std::to_string(x) + ", " + std::to_string(y) + "]";
}

// Adds the quotes and nothing more, so a text with a quote, a backslash or a control character
// must not come here. Extended values are written as JSON strings through this: many readers turn
// a JSON number into a double, which would drop bits of a 64-bit significand. Doubles go out bare.
std::string JsonText(const std::string &t)
{
    return "\"" + t + "\""; // decimal and hex texts only: nothing to escape
}

std::string D(double d)
{
    return ShortestDecimalText(d);
}

std::string E(Extended v)
{
    return DecimalText(v, kExtendedDigits);
}

// The pixel must lie in the raster: the column is added to the row's pointer unchecked. The bytes
// are stored blue, green, red, hence the indices 2, 1, 0: dark red, stored as 0, 0, 200, gives
// "#C80000".
std::string ColourOf(const TRaster &r, TPoint p)
{
    const std::uint8_t *c = r.ScanLine(p.Y) + 3 * static_cast<std::ptrdiff_t>(p.X);
    char text[32];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c[2], c[1], c[0]);
    return text;
}

// How the numbers layer writes a value: its decimal form, and in the bits
// layer its exact form beside it (the double's %a, the extended value's
// 80-bit image).
struct TForm {
    bool Bits = false;
    // The qualified rotation::D is needed: inside the struct a plain D would name this member and
    // not the free function.
    std::string D(double d) const { return Bits ? rotation::D(d) + " [" + HexText(d) + "]" : rotation::D(d); }
    std::string E(Extended v) const { return Bits ? rotation::E(v) + " [" + BitsText(v) + "]" : rotation::E(v); }
};

// The bytes are turned from blue, green, red into red, green, blue, with the same precondition as
// ColourOf.
TRGB RgbOf(const TRaster &r, TPoint p)
{
    const std::uint8_t *c = r.ScanLine(p.Y) + 3 * static_cast<std::ptrdiff_t>(p.X);
    return TRGB{c[2], c[1], c[0]};
}

// "0.84": a share or a coverage to two places.
std::string Two(double v)
{
    return RoundedDecimalText(v, 2);
}

// Tests the 64-bit coordinates before anything narrows them, so a far-off grid point cannot wrap
// round into the picture.
bool Inside(const TRaster &r, std::int64_t x, std::int64_t y)
{
    return x >= 0 && x < r.Width() && y >= 0 && y < r.Height();
}

// Call it only after Inside has said yes: the row is narrowed to int and the column is not checked
// here.
bool NonWhite(const TRaster &r, std::int64_t x, std::int64_t y)
{
    return !IsWhitePixel(r.ScanLine(static_cast<int>(y)) + 3 * static_cast<std::ptrdiff_t>(x));
}

// Follows the inverse scan's path for a single pixel with the surface's own mapping calls, which
// give the same bits as TTurnBack::Row. Here plan.Matrix turns back, so it is applied to the pixel
// itself; in Shear it turns forwards and is applied to the source.
void Inverse(const TDrawingSurface &s, const TScanPlan &plan, TPoint pixel, TMethodExplanation &out,
             const TForm &f)
{
    const TVector3 world{s.PixelToWorldX(pixel.X), s.PixelToWorldY(pixel.Y), 0};
    TVector3 back;
    s.VectorTimesMatrix(world, plan.Matrix, back);
    // The unrounded position is kept so that the text can show it beside the pixel it rounds to.
    // Ties go to even: 2.5 gives column 2, and 3.5 gives 4.
    const Extended ux = s.UnroundedPixelX(back.x);
    const Extended uy = s.UnroundedPixelY(back.y);
    const TPoint source{RoundToInt32(ux), RoundToInt32(uy)};
    const bool inside = Inside(plan.Before, source.X, source.Y);
    // `inside` has to come first: it keeps NonWhite from reading beyond the raster.
    const bool ink = inside && NonWhite(plan.Before, source.X, source.Y);
    out.Words += "Under the inverse scan every pixel is turned back by the angle to the pixel it comes from:\n"
                 "    world point   x = " +
                 f.D(world.x) + ", y = " + f.D(world.y) +
                 "\n"
                 "    turned back   x = " +
                 f.D(back.x) + ", y = " + f.D(back.y) +
                 "\n"
                 "    in pixels     x = " +
                 f.E(ux) + ", y = " + f.E(uy) +
                 "\n"
                 "    rounded to    " +
                 P(source) + "\n";
    // The outside case is tested first, and ColourOf is evaluated only in the ink case, where the
    // source is known to be a pixel of the picture.
    out.Words += !inside
                     ? "That pixel lies outside the picture: nothing is read, and the pixel keeps its colour.\n"
                 : ink ? "That pixel was not white before the scan (" + ColourOf(plan.Before, source) +
                             "): the pixel is painted dark red.\n"
                       : "That pixel was white before the scan: the pixel keeps its colour.\n";
    // Fields use the plain D and E, not `f`, so they come out the same in both runs of Explained.
    out.Fields.push_back({"turned_back", "[" + D(back.x) + ", " + D(back.y) + "]"});
    out.Fields.push_back({"unrounded", "[" + JsonText(E(ux)) + ", " + JsonText(E(uy)) + "]"});
    out.Fields.push_back({"source", JsonPair(source.X, source.Y)});
    out.Fields.push_back({"source_inside", inside ? "true" : "false"});
    out.Fields.push_back({"source_ink", ink ? "true" : "false"});

    // The reason: the pixel's point turned back, and what it found there.
    TReasonTerms terms;
    // The flags mark the terms that the sentences below use; they must be set before Lines() is
    // read at the end.
    terms.World = terms.TurnedBack = true;
    const TCarriedPoint c = Carry(s, pixel, plan.Matrix, 0);
    out.Reason += "Its world point, turned back by " + Degrees(plan.Angle.Degrees) + ", " + Lands(c, terms) + ". ";
    out.Reason += !inside ? "Nothing is read outside the picture, so the pixel keeps its colour.\n"
                  : ink   ? "That pixel was not white before the scan, so the inverse scan painted this one "
                            "dark red.\n"
                          : "That pixel was white before the scan, so this one keeps its colour.\n";
    out.Reason += terms.Lines();
}

// Works from the target to its source with Unmap, then follows that source forwards with Trace, so
// that the passes are told in the order in which the scan makes them.
void Shear(const TDrawingSurface &s, const TScanPlan &plan, TPoint pixel, TMethodExplanation &out, const TForm &f)
{
    const TShearScan &shear = *plan.Shear;
    const TGridPoint source = shear.Unmap(TGridPoint{pixel.X, pixel.Y});
    const bool inside = Inside(plan.Before, source.X, source.Y);
    const bool ink = inside && NonWhite(plan.Before, source.X, source.Y);
    const TShearTrace t = shear.Trace(source);
    // The casts to int32 are evaluated only when `inside` holds, so the coordinates are then below
    // the picture's width and height and fit.
    out.Words += "Under the shears every pixel comes from exactly one pixel: " + P(source) +
                 (inside ? ink ? ", which was not white before the scan (" +
                                     ColourOf(plan.Before, TPoint{static_cast<std::int32_t>(source.X),
                                                                  static_cast<std::int32_t>(source.Y)}) +
                                     "): the pixel is painted dark red.\n"
                               : ", which was white before the scan: the pixel keeps its colour.\n"
                         : ", outside the picture: the pixel keeps its colour.\n");
    // The count is signed: 1 and -1 take the singular, while 0, 2 and -2 take the plural.
    const int q = shear.QuarterTurns();
    const std::string turns = std::to_string(q) + (q == 1 || q == -1 ? " quarter turn" : " quarter turns");
    out.Words += "The angle " + D(plan.Angle.Degrees) + "° is " + turns + " and " + D(shear.RestDegrees()) +
                 "°, which three shears make: sin = " + f.E(shear.Sin()) +
                 ", -tan(half) = " + f.E(shear.MinusTan()) + ".\n";
    const std::string order = q == 0                 ? ""
                              : shear.QuarterFirst() ? " (the quarter turns first)"
                                                     : " (the quarter turns last)";
    out.Words += "How " + P(source) + " is carried" + order + ":\n";
    // The quarter turns stand on the side of the passes where they happen: Turned before pass 1,
    // or Target after pass 3. With none, neither line is written.
    if (shear.QuarterTurns() != 0 && shear.QuarterFirst())
        out.Words += "    quarter turns         to " + P(t.Turned) + "\n";
    const char *names[3] = {"pass 1, its row moves", "pass 2, its column up", "pass 3, its row moves"};
    // Pass 2 is worded as a move up, while Shift counts rows, which grow downwards, so its sign is
    // turned for the text: a Shift[1] of -3 is printed as 3. The "passes" field below turns it the
    // same way, to agree with the words.
    for (int i = 0; i < 3; ++i)
        out.Words += std::string("    ") + names[i] + " " + f.E(t.Unrounded[i]) + ", rounded to " +
                     std::to_string(i == 1 ? -t.Shift[i] : t.Shift[i]) + ": " + P(t.AfterPass[i]) + "\n";
    if (shear.QuarterTurns() != 0 && !shear.QuarterFirst())
        out.Words += "    quarter turns         to " + P(t.Target) + "\n";
    // Where the rotation's matrix would carry the source's point.
    TVector3 to;
    // Starts from the source, not the explained pixel. The result need not round to that pixel,
    // because the shears round three times on whole rows and columns and the rotation rounds each
    // point once.
    s.VectorTimesMatrix(TVector3{s.PixelToWorldX(static_cast<std::int32_t>(source.X)),
                                 s.PixelToWorldY(static_cast<std::int32_t>(source.Y)), 0},
                        plan.Matrix, to);
    const Extended ex = s.UnroundedPixelX(to.x);
    const Extended ey = s.UnroundedPixelY(to.y);
    out.Words += "The exact rotation would carry its point to x = " + f.E(ex) + ", y = " + f.E(ey) +
                 "; each shift is rounded once for its whole row or column, so no two pixels meet.\n";
    out.Fields.push_back({"source", JsonPair(source.X, source.Y)});
    out.Fields.push_back({"source_ink", ink ? "true" : "false"});
    out.Fields.push_back({"quarter_turns", std::to_string(shear.QuarterTurns())});
    out.Fields.push_back({"rest_degrees", D(shear.RestDegrees())});
    std::string passes = "[";
    for (int i = 0; i < 3; ++i)
        passes += std::string(i ? ", " : "") + "{\"unrounded\": " + JsonText(E(t.Unrounded[i])) +
                  ", \"shift\": " + std::to_string(i == 1 ? -t.Shift[i] : t.Shift[i]) +
                  ", \"to\": " + JsonPair(t.AfterPass[i].X, t.AfterPass[i].Y) + "}";
    out.Fields.push_back({"passes", passes + "]"});
    out.Fields.push_back({"exact", "[" + JsonText(E(ex)) + ", " + JsonText(E(ey)) + "]"});

    // The reason: where the three passes brought the pixel from, and where
    // the exact rotation would have put that pixel's point.
    TReasonTerms terms;
    terms.Shear = true; // the method's own name
    const std::string from = P(source);
    // An exact comparison is meant: any remainder, however small, is made by the three passes and
    // needs the other sentence.
    if (shear.RestDegrees() == 0) {
        // Whole quarter turns only: the shears have nothing to do.
        out.Reason += "The angle is " + turns + ", one move of the whole grid, so exactly one pixel, " + from +
                      ", ends up here. ";
    } else {
        const std::string rest = Degrees(shear.RestDegrees());
        // With no quarter turns only the rest is named, which avoids "0 quarter turns and ...".
        out.Reason += "The three shears turn the picture by " + (q == 0 ? rest : turns + " and " + rest) +
                      "; each slides every row or column by a whole number of pixels, so exactly one pixel, " +
                      from + ", ends up here. ";
    }
    out.Reason += !inside ? "Pixel " + from + " lies outside the picture, so this pixel keeps its colour."
                  : ink   ? "Pixel " + from + " was not white before the scan, so this pixel is painted dark red."
                          : "Pixel " + from + " was white before the scan, so this pixel keeps its colour.";
    if (inside) {
        // Set only here because the world point is mentioned only in the sentence below, for a
        // source in the picture.
        terms.World = true;
        const TCarriedPoint exact = Carry(
            s, TPoint{static_cast<std::int32_t>(source.X), static_cast<std::int32_t>(source.Y)}, plan.Matrix, 0);
        // Carry records how far it got; the position and To are used only once the rounding was
        // reached, otherwise the sentence is left out.
        if (exact.Steps == TCarriedPoint::kRounded)
            out.Reason += " The exact rotation would carry its world point to " + Near(exact) + ", in pixel " +
                          PixelText(exact.To) +
                          (exact.To.X == pixel.X && exact.To.Y == pixel.Y ? ", this very pixel."
                                                                          : ": the shears round each shift once "
                                                                            "for a whole row, so that no two "
                                                                            "pixels meet.");
    }
    // The sentences above end without a line break, unlike those of the other methods, so it is
    // added here.
    out.Reason += "\n" + terms.Lines();
}

// All numbers come from one ExplainBilinearPixel call, so words, fields and reason cannot
// disagree; this function only writes them out.
void Bilinear(const TDrawingSurface &s, const TScanPlan &plan, TPoint pixel, TMethodExplanation &out,
              const TForm &f)
{
    const TBilinearPixel b = ExplainBilinearPixel(s, plan.Before, plan.Matrix, pixel);
    out.Words += "Under bilinear the pixel is turned back to x = " + f.E(b.PixelX) + ", y = " + f.E(b.PixelY) +
                 " (in pixels), between four sources, each weighed by its ink and by how near it is:\n";
    std::string sources = "[";
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            out.Words += "    " + P(b.Source[j][i]) + "  ink " + std::to_string(b.Ink[j][i]) + "/255  weight " +
                         f.E(b.Weight[j][i]) + "\n";
            // i + j is 0 only for the first of the four sources, the one that takes no comma
            // before it.
            sources +=
                std::string(i + j ? ", " : "") + "{\"pixel\": " + JsonPair(b.Source[j][i].X, b.Source[j][i].Y) +
                ", \"ink\": " + std::to_string(b.Ink[j][i]) + ", \"weight\": " + JsonText(E(b.Weight[j][i])) + "}";
        }
    // The level is the coverage in 65536ths: 0.5 gives 32768. A coverage of 1/131072 is half a
    // level and goes to the even 0, where the blend would give back the pixel unchanged.
    out.Words += "Coverage " + f.E(b.Coverage) + ": dark red laid over the pixel by " + std::to_string(b.Level) +
                 "/" + std::to_string(kCoverageLevels) + (b.Level == 0 ? " (not written).\n" : ".\n");
    out.Fields.push_back({"turned_back", "[" + JsonText(E(b.PixelX)) + ", " + JsonText(E(b.PixelY)) + "]"});
    out.Fields.push_back({"sources", sources + "]"});
    out.Fields.push_back({"coverage", JsonText(E(b.Coverage))});
    out.Fields.push_back({"level", std::to_string(b.Level)});

    // The reason: the turned-back point between four pixels, and the blend.
    TReasonTerms terms;
    terms.World = terms.TurnedBack = terms.Ink = terms.Coverage = true;
    // Filled by hand, with the two coordinates alone, because bilinear does not round to a single
    // pixel. Do not hand it to code that reads Steps or To.
    TCarriedPoint c;
    c.PixelX = b.PixelX;
    c.PixelY = b.PixelY;
    out.Reason += "Its world point, turned back by " + Degrees(plan.Angle.Degrees) + ", lands at " + Near(c) +
                  ", between the pixels " + P(b.Source[0][0]) + ", " + P(b.Source[0][1]) + ", " +
                  P(b.Source[1][0]) + " and " + P(b.Source[1][1]) + ". ";
    out.Reason += "Their ink before the scan, each weighed by how near the point is to it, gives " +
                  (b.Level == 0 ? std::string("no coverage, so the pixel keeps its colour.\n")
                                : "a coverage of " + Two(RoundToDouble(b.Coverage)) +
                                      ", and dark red is laid over the pixel that much.\n");
    out.Reason += terms.Lines();
}

// Shares may be empty, and each output allows for that: the words and the reason take another
// sentence, while the fields keep all their names, with "shares" as an empty list.
void Exact(const TDrawingSurface &s, const TScanPlan &plan, TPoint pixel, TMethodExplanation &out, const TForm &f)
{
    const TExactPixel x = ExplainExactPixel(s, plan.Before, plan.Matrix, pixel);
    out.Words += "Under the exact rotation every source pixel is a unit square of ink, rotated exactly; ";
    if (x.Shares.empty()) {
        out.Words += "no rotated square of ink covers any of this pixel: it keeps its colour.\n";
    } else {
        out.Words += std::to_string(x.Shares.size()) + (x.Shares.size() == 1 ? " covers" : " cover") +
                     " some of this pixel (areas by clipping):\n";
    }
    std::string shares = "[";
    for (std::size_t i = 0; i < x.Shares.size(); ++i) {
        const TExactShare &e = x.Shares[i];
        out.Words += "    " + P(e.Source) + "  ink " + std::to_string(e.Ink) + "/255  area " + f.E(e.Area) + "\n";
        shares += std::string(i ? ", " : "") + "{\"pixel\": " + JsonPair(e.Source.X, e.Source.Y) +
                  ", \"ink\": " + std::to_string(e.Ink) + ", \"area\": " + JsonText(E(e.Area)) + "}";
    }
    if (!x.Shares.empty())
        out.Words += "Coverage " + f.D(x.Coverage) + ": dark red laid over the pixel by " +
                     std::to_string(x.Level) + "/" + std::to_string(kCoverageLevels) +
                     (x.Level == 0 ? " (not written).\n" : ".\n");
    out.Fields.push_back({"shares", shares + "]"});
    // The coverage is a double here and is written as a bare number; in Bilinear it is an extended
    // value and is written as a string.
    out.Fields.push_back({"coverage", D(x.Coverage)});
    out.Fields.push_back({"level", std::to_string(x.Level)});

    // The reason: the rotated squares that cover the pixel, the largest
    // share, and the blend.
    TReasonTerms terms;
    terms.Ink = true;
    out.Reason += "Every pixel of the picture before the scan is a square of ink, turned exactly by " +
                  Degrees(plan.Angle.Degrees) + ". ";
    if (x.Shares.empty()) {
        out.Reason += "None of the turned squares covers any of this pixel, so it keeps its colour.\n";
    } else {
        terms.Coverage = true;
        // Needs at least one share, which this branch guarantees. The comparison is strict, so
        // among equal areas the first in the list is named: 0.4, 0.4, 0.2 names the first.
        const TExactShare *largest = &x.Shares.front();
        for (const TExactShare &e : x.Shares)
            if (e.Area > largest->Area)
                largest = &e;
        const std::size_t n = x.Shares.size();
        out.Reason += "Turned, the " +
                      (n == 1 ? std::string("square of one pixel covers")
                              : "squares of " + std::to_string(n) + " pixels cover") +
                      " part of this one, " + (n == 1 ? "" : "the largest share ") +
                      Two(RoundToDouble(largest->Area)) + " of its area, from pixel " + P(largest->Source) + ". ";
        // Level 0 can happen even with shares: ink 1/255 over an area of 0.001 is about 0.0000039,
        // or 0.26 of a level, and rounds to 0.
        out.Reason += "Their ink over those areas gives a coverage of " + Two(x.Coverage) +
                      (x.Level == 0 ? ", too little to paint: the pixel keeps its colour.\n"
                                    : ", and dark red is laid over the pixel that much.\n");
    }
    out.Reason += terms.Lines();
}

} // namespace

// Works on a copy of the surface that is given the picture before the scan, so Prepare does not
// see pixels already painted and the caller's surface stays as it is.
TScanPlan PlanFor(const TDrawingSurface &surface, const TRaster &before, TScanMethod method,
                  const TRotationAngle &angle)
{
    TDrawingSurface s = surface;
    s.Bitmap = before;
    TScanPlan plan;
    plan.Method = method;
    plan.Angle = angle;
    // Comes last: method, angle and bitmap have to be in place when Prepare fills in the rest.
    MethodOf(method).Prepare(s, plan);
    return plan;
}

namespace {

// One explanation: the reason, the fields and the numbers written in `f`'s
// form.
TMethodExplanation Explained(const TDrawingSurface &s, const TRaster &after, const TScanPlan &plan, TPoint pixel,
                             const TForm &f)
{
    TMethodExplanation out;
    const std::string name = MethodOf(plan.Method).Name;
    // Words and Reason are assigned here and only appended to afterwards, so this must come before
    // the switch. The pixel must lie in `after`.
    out.Words = "Pixel " + P(pixel) + " is " + ColourOf(after, pixel) + " after --method " + name + " by " +
                D(plan.Angle.Degrees) + "°.\n";
    out.Reason = "Pixel " + P(pixel) + " is " + ColourWords(RgbOf(after, pixel)) + " after the " + name +
                 " method, turned by " + Degrees(plan.Angle.Degrees) + ". ";
    out.Fields.push_back({"method", JsonText(name)});
    out.Fields.push_back({"pixel", JsonPair(pixel.X, pixel.Y)});
    out.Fields.push_back({"angle", D(plan.Angle.Degrees)});
    out.Fields.push_back({"arithmetic", JsonText(ArithmeticName())});
    out.Fields.push_back({"color", JsonText(ColourOf(after, pixel))});
    // There is no default, so a compiler that warns about unhandled enumerators points here when a
    // method is added. Without a case of its own a method would get the opening sentences and
    // common fields alone.
    switch (plan.Method) {
    case TScanMethod::Inverse:
        Inverse(s, plan, pixel, out, f);
        break;
    case TScanMethod::Shear:
        Shear(s, plan, pixel, out, f);
        break;
    case TScanMethod::Bilinear:
        Bilinear(s, plan, pixel, out, f);
        break;
    case TScanMethod::Exact:
        Exact(s, plan, pixel, out, f);
        break;
    // No numbers are worked out for this method; the same sentence goes into both texts, so the
    // reason is never left empty.
    case TScanMethod::Forward:
        out.Words += "The program's scan is explained by its history of copies.\n";
        out.Reason += "The program's scan is explained by its history of copies.\n";
        break;
    }
    return out;
}

} // namespace

TMethodExplanation ExplainMethodPixel(const TDrawingSurface &s, const TRaster &after, const TScanPlan &plan,
                                      TPoint pixel)
{
    TMethodExplanation out = Explained(s, after, plan, pixel, TForm{});
    // The whole explanation is worked out again for the sake of its Words: Reason and Fields do
    // not depend on the form, so the second copies are dropped.
    out.Bits = Explained(s, after, plan, pixel, TForm{true}).Words;
    return out;
}

// `bits` chooses between the two number texts, and only where there is a reason to put above them;
// without one, Words is returned whatever `bits` says.
std::string MethodExplanationLayers(const TMethodExplanation &e, bool bits)
{
    // Words with no reason (a pixel the scan has not reached yet) are all
    // there is to say.
    if (e.Reason.empty())
        return e.Words;
    return e.Reason + "\n" + kNumbersHeading + "\n" + (bits ? e.Bits : e.Words);
}

} // namespace rotation
