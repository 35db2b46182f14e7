// The conversion of the angle entry's text into a number.
//
// The input is a sequence of single-byte characters; only the ASCII digits
// 0-9 are digits. The grammar, read left to right:
//
//   blanks (code 32 only) | optional '-' or '+' | digits | optional '.' digits
//   | optional ('E' | 'e') optional '-' or '+' digits (at least one)
//
// The mantissa m is accumulated in extended precision (m := m * 10 + d, each
// step rounded to a 64-bit significand), counting fraction digits in f. On
// success the value is m scaled by 10^(x - f), where x is the exponent part,
// through three table factors applied in a fixed order (see the .cpp); e of
// 5120 or more gives infinity and -5120 or less gives 0, whatever m is. The
// sign is applied last.
//
// On failure the value is m as accumulated so far (no sign, no point, no
// exponent) and ErrorPos is the 1-based index of the failing character, or
// the length + 1 when the text ended too early. A bad text never throws.
//
// Throws EMathError("Floating point overflow") only when m or a scaling step
// exceeds the extended range (about 1.19e4932).
//
// Exponent digits beyond 2147483647 (the int32 that holds the exponent)
// saturate: reading goes on to the end of the digits, and the value becomes
// infinity for a positive exponent and 0 for a negative one, as any exponent
// that large would. The count of fraction digits is kept in 64 bits, so a text
// of any length has a defined result. Time is linear in the text's length.
#pragma once

#include "core/fpu.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace rotation {

struct TAngleText {
    Extended Value = 0; // extended; the command rounds it to double itself
    bool Ok = false;
    std::size_t ErrorPos = 0; // 0 when Ok
};

TAngleText ConvertAngleText(std::string_view text);

// The text the entry gives the conversion, from the entry's UTF-16 code
// units: a unit below 0x80 as that byte, any other as the byte 0x80, which
// the conversion takes for no digit, sign, point or blank. The desktop's
// entry and the page's both hand their text over through it.
std::string EntryBytes(std::u16string_view units);

// The largest decimal exponent magnitude scaled through the tables.
inline constexpr long long kDecimalExponentLimit = 5120;

} // namespace rotation
