// The floating-point discipline of the whole program, written once.
//
// Arithmetic is done on `long double`, which on x86 is the x87 extended format:
// a 64-bit significand, rounding to nearest with ties to even. A value is
// rounded to double only where it is stored into a double. Three conditions are
// errors and raise EMathError with a fixed message:
//
//   invalid operation   0/0, inf - inf, inf * 0, sin or cos of an infinity,
//                       a conversion to int32 of a value out of range or NaN
//   division by zero    a finite non-zero value divided by zero
//   overflow            a finite result too large for its format, including
//                       the store of a finite extended value into a double
//
// Underflow (a result that becomes 0 or subnormal) and inexact results are no
// error. The checks look at the operands and the result rather than at the
// hardware's sticky flags, so that they do not depend on what the compiler
// does with the floating-point environment; the flags are cleared before an
// error is raised all the same, so that no stale state survives the error.
#pragma once

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

static_assert(std::numeric_limits<long double>::digits == 64,
              "rotation needs long double with a 64-bit significand (the x87 extended "
              "format of x86 and x86-64); this compiler or target gives it a different "
              "precision, so the program's arithmetic would not be exact");
static_assert(std::numeric_limits<double>::is_iec559, "double must be IEEE 754 binary64");

namespace rotation {

using Extended = long double;

enum class MathFault { InvalidOperation, DivisionByZero, Overflow };

// The messages, exactly as the user sees them (before the error report adds
// its full stop).
inline constexpr const char *kInvalidOpMessage = "Invalid floating point operation";
inline constexpr const char *kZeroDivideMessage = "Floating point division by zero";
inline constexpr const char *kOverflowMessage = "Floating point overflow";

const char *MathFaultMessage(MathFault fault);

// The one exception type of the floating-point errors; what() is the message.
class EMathError : public std::runtime_error {
public:
    explicit EMathError(MathFault fault);
    MathFault Fault() const noexcept { return fault_; }

private:
    MathFault fault_;
};

// Clears the floating-point exception flags, then throws.
[[noreturn]] void RaiseMathError(MathFault fault);

// Resets the sticky exception flags of both units (x87 and SSE). Rounding mode
// and precision are never changed by the program, so this is all the state
// there is to reset.
void ResetFloatingPointState() noexcept;

// Checked extended arithmetic: the result is the hardware's (64-bit
// significand, ties to even); the faults above raise EMathError.
Extended Add(Extended a, Extended b);
Extended Sub(Extended a, Extended b);
Extended Mul(Extended a, Extended b);
Extended Div(Extended a, Extended b);

// Rounds an extended value to double as a store does; a finite value that
// rounds beyond the double range raises "Floating point overflow". Infinities
// and NaN pass unchanged, as the store of one does not overflow.
double StoreDouble(Extended v);

// Rounds to the nearest integer, ties to even (2.5 -> 2, 3.5 -> 4, -0.5 -> 0),
// without passing through double. Out of the int32 range, infinite or NaN
// raises "Invalid floating point operation".
std::int32_t RoundToInt32(Extended v);

// RoundToInt32 inline, for the inner loops: the same result, the same error,
// no library call. The bounds are where rounding leaves the int32 range:
// -2^31 - 0.5 goes to -2^31 (even), 2^31 - 0.5 to 2^31 (even), both exact in
// the extended format. Inside them the x87 store to int32 rounds in the
// current mode, which the program leaves at nearest, ties to even.
inline std::int32_t RoundToInt32Inline(Extended v)
{
    if (v >= -2147483648.5L && v < 2147483647.5L) {
        std::int32_t r;
        asm("fistpl %0" : "=m"(r) : "t"(v) : "st");
        return r;
    }
    RaiseMathError(MathFault::InvalidOperation);
}

} // namespace rotation
