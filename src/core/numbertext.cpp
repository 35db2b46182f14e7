/*
 * Builds the text from integers and bit fields rather than through printf formatting, so neither
 * the locale nor the C library's %a can change a character.
 */
#include "core/numbertext.h"

#include <cmath>
#include <cstring>

namespace rotation {

namespace {

// v as `digits` hexadecimal digits, upper case, leading zeros kept.
std::string HexDigits(unsigned v, int digits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    // Fills from the right, four bits a turn; bits of v beyond the requested width are dropped.
    for (int i = digits - 1; i >= 0; --i, v >>= 4)
        text[static_cast<std::size_t>(i)] = kDigits[v & 0xF];
    return text;
}

} // namespace

std::string PixelText(TPoint p)
{
    return "(" + std::to_string(p.X) + ", " + std::to_string(p.Y) + ")";
}

std::string HexText(double d)
{
    if (std::isnan(d))
        return "nan";
    if (std::isinf(d))
        return d < 0 ? "-inf" : "inf";
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    // Taken from the sign bit, since a comparison with 0 would lose the minus of -0.0.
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
        digits += "0123456789abcdef"[(fraction >> shift) & 0xF];
        // Clearing the digit just written ends the loop after the last nonzero one, while inner
        // zeros stay: 1.5 leaves 0 after "8", giving 0x1.8p+0.
        fraction &= (std::uint64_t{1} << shift) - 1;
    }
    return sign + (biased == 0 ? "0x0" : "0x1") + (digits.empty() ? "" : "." + digits) + "p" +
           (exponent < 0 ? "-" : "+") + std::to_string(exponent < 0 ? -exponent : exponent);
}

std::string BitsText(Extended v)
{
    const TExtendedBits b = v.Bits();
    // HexDigits takes an unsigned, so the 64-bit significand goes in two halves.
    return "0x" + HexDigits(b.SignExponent, 4) + HexDigits(static_cast<unsigned>(b.Significand >> 32), 8) +
           HexDigits(static_cast<unsigned>(b.Significand & 0xFFFFFFFFu), 8);
}

} // namespace rotation
