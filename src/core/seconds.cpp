/*
 * Turns text into seconds within a range, and words the refusal for a caller whose text gave none.
 * ReadSeconds checks the spelling before it converts, so a sign or an exponent never reaches
 * DecimalToDouble.
 */
#include "core/seconds.h"

#include "core/fpu.h"

#include <cmath>

namespace rotation {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits with at most one point, and at least one digit.
bool IsDecimal(std::string_view text)
{
    bool point = false;
    bool digit = false;
    for (const char c : text) {
        if (IsDigit(c))
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

// A bound to the hundredth, without trailing zeros: 0, 0.01, 0.5, 3600.
std::string Bound(double seconds)
{
    // Rounding to whole hundredths first leaves only integer work: 0.5 becomes 50, which gives
    // "0", a point and 5, and the last 0 is dropped; 0.01 becomes 1 and keeps both digits.
    const long long hundredths = std::llround(seconds * 100);
    std::string text = std::to_string(hundredths / 100);
    const int fraction = static_cast<int>(hundredths % 100);
    if (fraction != 0) {
        text += '.';
        text += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0)
            text += static_cast<char>('0' + fraction % 10);
    }
    return text;
}

} // namespace

std::optional<double> ReadSeconds(std::string_view text, TSecondsRange range)
{
    if (!IsDecimal(text))
        return std::nullopt;
    const double value = DecimalToDouble(text);
    // Asked as "not inside" so that a NaN, which fails both comparisons, would be refused too.
    if (!(value >= range.Shortest && value <= range.Longest))
        return std::nullopt;
    return value;
}

std::string SecondsError(std::string_view what, TSecondsRange range, std::string_view quoted)
{
    std::string message(what);
    message += " wants seconds from " + Bound(range.Shortest) + " to " + Bound(range.Longest) + ", not ";
    message += quoted;
    return message;
}

} // namespace rotation
