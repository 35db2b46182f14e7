// Numbers and pixels as the explanation writes them, the same on every
// processor and in every locale (the decimal forms are fpu.h's).
#pragma once

#include "core/fpu.h"
#include "core/types.h"

#include <string>

namespace rotation {

// A double as C's %a writes it, the same everywhere: "0x1.0c152382d7365p+0".
std::string HexText(double d);
// An extended value's 80-bit image: "0x4004A800000000000000" (sign and
// exponent, then the significand with its integer bit).
std::string BitsText(Extended v);
// A pixel as the words name it: "(150, 11)".
std::string PixelText(TPoint p);

// The significant digits an extended value is shown with: enough to tell
// any two apart.
inline constexpr int kExtendedDigits = 21;

} // namespace rotation
