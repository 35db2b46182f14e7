// The explanation of a pixel in words, one wording for the renderer, the
// program and the page.
#pragma once

#include "core/pixelexplainer.h"

#include <string>

namespace rotation {

// The line above an explanation: "Pixel (150, 11), turned by 60°", or
// without the angle where no scan made the picture.
std::string ExplanationHeading(TPoint pixel, const TRunFacts &facts);

// The explanation in three layers, the same in the renderer, the program and
// the page, each several lines ending in '\n':
// - the reason: what happened to the pixel in a few plain sentences, numbers
//   to two places at most, and a line for each term it uses (world point,
//   turned back, halfway);
// - the numbers: every step with its decimal values;
// - the bits: the same with the exact form of every value beside it (the
//   double's as %a writes it, the extended value's 80-bit image).
// With `byGeneration`, the picture is shown coloured by generation of copy
// (on the screen only): the reason names the colour the pixel shows in.
std::string ExplanationReason(const TPixelExplanation &e, const TRunFacts &facts, bool byGeneration = false);
// The numbers, and with `bits` the bits beside them.
std::string ExplanationText(const TPixelExplanation &e, const TRunFacts &facts, bool bits = true);
// The layers asked for, as every screen shows them: the reason, then under
// kNumbersHeading the numbers (with `bits`, the numbers and the bits).
inline constexpr char kNumbersHeading[] = "The numbers:";
std::string ExplanationLayers(const TPixelExplanation &e, const TRunFacts &facts, bool numbers, bool bits,
                              bool byGeneration = false);

// What the reasons of every method share.
// The terms a reason uses, each said once below it ("The words:"): set as the
// sentences use them.
struct TReasonTerms {
    bool World = false;
    bool TurnedBack = false;
    bool Halfway = false;
    bool Shear = false;
    bool Ink = false;
    bool Coverage = false;
    // Nothing when no term is used.
    std::string Lines() const;
};
// "dark red (200, 0, 0)", "white", "of the colour (208, 39, 39)".
std::string ColourWords(TRGB colour);
// "60°"
std::string Degrees(double degrees);
// A carried point's pixel coordinates as a reader reads them, to two places:
// "(150.11, 11.51)".
std::string Near(const TCarriedPoint &c);
// Where a carried point landed: "lands at (150.11, 11.51), in pixel
// (150, 12)", naming a halfway value and the even pixel it goes to (the
// term halfway then used).
std::string Lands(const TCarriedPoint &c, TReasonTerms &terms);

// The summary of a whole scan in words: pixels rotated, writes, writes
// outside, pixels written twice or more, copies of copies (up to the
// highest generation), holes.
std::string TotalsText(const TScanCounts &counts, long holes, int highestGeneration);

} // namespace rotation
