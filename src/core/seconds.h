// Seconds as every part of the program reads them: rotation's --pace and
// ROTATION_PACE, rotation-render's --duration and the page's pace. One rule
// for the text and one message for a value refused, each option with its
// own range.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rotation {

// From Shortest to Longest seconds, both included.
struct TSecondsRange {
    double Shortest = 0;
    double Longest = 0;
};

// The longest pace of a "Draw": an hour, which no lesson waits for.
inline constexpr double kLongestPace = 3600;
// A pace: 0 (no pacing) up to the longest.
inline constexpr TSecondsRange kPaceRange{0, kLongestPace};

// Reads seconds written in decimal: ASCII digits with an optional fraction
// after a point ("5", "0.5", ".5" and "5." alike), nothing around them: no
// blank, no sign, no exponent, no "inf" or "nan", no decimal comma. The value
// is the double nearest the decimal number, ties to even, and must lie in
// the range. Anything else gives no value. The C locale plays no part.
std::optional<double> ReadSeconds(std::string_view text, TSecondsRange range);

// What a refused value is told, one line without a full stop:
//   --pace wants seconds from 0 to 3600, not '3601'
// `what` says where the value came from (an option, a variable, a field),
// `quoted` is the value as the caller quotes it (the command lines escape
// what a terminal would act on). The bounds are written to the hundredth.
std::string SecondsError(std::string_view what, TSecondsRange range, std::string_view quoted);

} // namespace rotation
