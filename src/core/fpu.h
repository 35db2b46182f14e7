// The floating-point discipline of the whole program, written once.
//
// Arithmetic is done on Extended: a 64-bit significand, rounding to nearest
// with ties to even, the exponent range of the x87 extended format with its
// subnormals. A value is rounded to double only where it is stored into a
// double. Three conditions are errors and raise EMathError with a fixed
// message:
//
//   invalid operation   0/0, inf - inf, inf * 0, sin or cos of an infinity,
//                       a conversion to int32 of a value out of range or NaN
//   division by zero    a finite non-zero value divided by zero
//   overflow            a finite result too large for its format, including
//                       the store of a finite extended value into a double
//
// Underflow (a result that becomes 0 or subnormal) and inexact results are no
// error. The checks look at the operands and the result, never at sticky
// flags; the hardware's flags are cleared before an error is raised all the
// same, so that no stale state survives the error.
//
// Two back ends give the same bits for every operation; the build chooses one
// (ROTATION_ARITHMETIC in CMake):
//
//   x87    the hardware, where the compiler's long double is the x87 format
//          (x86 with GCC or Clang): fpu_x87.h;
//   mpfr   software, on GNU MPFR: fpu_mpfr.h, for every other processor.
//
// Sine and cosine come from MPFR on both, correctly rounded.
#pragma once

#include "core/fpu_fault.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#if defined(ROTATION_ARITHMETIC_X87)
#include "core/fpu_x87.h"
#if !ROTATION_HAVE_X87
#error "the x87 arithmetic needs x86 with GCC or Clang, where long double is the x87 extended format"
#endif
namespace rotation {
namespace backend = x87;
}
#elif defined(ROTATION_ARITHMETIC_MPFR)
#include "core/fpu_mpfr.h"
namespace rotation {
namespace backend = mpfr;
}
#else
#error "no arithmetic back end chosen: build with CMake, which sets ROTATION_ARITHMETIC_X87 or _MPFR"
#endif

namespace rotation {

// An extended value. Doubles and int32 values convert to it exactly and
// implicitly; back to double only through StoreDouble. Unary minus flips the
// sign exactly; the comparisons are quiet (false for NaN, but !=). IsNaN,
// IsInf, IsFinite, IsZero and SignBit classify it.
using Extended = backend::Extended;

// The name of the back end this build uses: "x87" or "mpfr".
const char *ArithmeticName();

// Checked extended arithmetic: the result rounded to the 64-bit significand;
// the faults above raise EMathError. The operators + - * / give the same
// results unchecked, with every fault masked as on the x87 unit (an overflow
// gives an infinity, an invalid operation a NaN): only for code that shows
// no fault can arise, or finds it itself afterwards.
using backend::Add;
using backend::Div;
using backend::Mul;
using backend::Sub;

// Rounds an extended value to double as a store does; a finite value that
// rounds beyond the double range raises "Floating point overflow". Infinities
// and NaN pass unchanged, as the store of one does not overflow.
using backend::StoreDouble;

// The same rounding without the check: a finite value beyond the double range
// gives an infinity. For code that finds the fault itself afterwards.
using backend::RoundToDouble;

// Rounds to the nearest integer, ties to even (2.5 -> 2, 3.5 -> 4, -0.5 -> 0),
// without passing through double. Out of the int32 range, infinite or NaN
// raises "Invalid floating point operation".
using backend::RoundToInt32;

// The sine and the cosine of a double, correctly rounded to the 64-bit
// significand (from MPFR, on either back end). An infinity raises "Invalid
// floating point operation"; a NaN gives that NaN.
Extended Sine(double a);
Extended Cosine(double a);

// Decimal texts of values, the same on every processor and in every locale
// (the C library's printf follows the locale's decimal point):
//
// The value of v rounded to nearest (ties to even) to `digits` significant
// decimal digits, trailing zeros kept: 62.5 to 21 digits is
// "62.5000000000000000000". Plain from 1e-6 to below 1e21, otherwise with an
// exponent ("1.00000000000000000000e+21"); "inf", "-inf", "nan".
std::string DecimalText(Extended v, int digits);
// The shortest decimal text that reads back as d: 0.1 is "0.1",
// pi / 3 is "1.0471975511965979". The same forms as DecimalText.
std::string ShortestDecimalText(double d);
// d rounded to nearest (ties to even) to `decimals` places after the point,
// trailing zeros and a bare point dropped, never with an exponent: 150.1055
// to 2 places is "150.11", 2.5 is "2.5", 12.004 is "12", -0.001 is "-0";
// "inf", "-inf", "nan". For words a reader reads, where the exact value is
// given beside them.
std::string RoundedDecimalText(double d, int decimals);
// The double nearest a decimal number written as ASCII digits with at most
// one point among them ("12", "0.5", ".5", "5."), and optionally a sign and
// an exponent ("-0.15e-7"), ties to even, rounded once also below the normal
// range (from MPFR, on either back end, whatever the C locale's decimal
// point). Beyond the double range it is an infinity. Only for text of that
// form: the caller checks it.
double DecimalToDouble(std::string_view digits);

// Raised where the command starts when the arithmetic is not set up as it
// must be (on x87: the control word no longer at 64-bit precision and
// rounding to nearest, as after some other code changed it).
inline constexpr const char *kFloatingPointModeMessage =
    "Floating point unit not set to 64-bit precision and rounding to nearest";

class EFloatingPointMode : public std::runtime_error {
public:
    EFloatingPointMode() : std::runtime_error(kFloatingPointModeMessage) {}
};

// Sets up what the back end needs (on x87 the unit's control word). The
// program and the renderer call it first thing in main.
void SetFloatingPointMode();

// Throws EFloatingPointMode unless SetFloatingPointMode's setting holds.
void CheckFloatingPointMode();

} // namespace rotation
