// What both arithmetic back ends share: the three faults, their messages, the
// exception that carries them, and the bit image of an extended value.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace rotation {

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

// Resets the sticky exception flags of the hardware (x87 and SSE on x86).
// Rounding and precision are set once at start and never changed, so this
// is all the state there is to reset.
void ResetFloatingPointState() noexcept;

// An extended value as the x87 unit keeps it in memory: the sign and the
// 15-bit biased exponent (bias 16383; 0 for zeros and subnormals, 0x7FFF for
// infinities and NaN), and the 64-bit significand with its integer bit
// explicit. Both back ends produce the same image for the same value, NaN
// payloads included.
struct TExtendedBits {
    std::uint16_t SignExponent = 0;
    std::uint64_t Significand = 0;

    bool operator==(const TExtendedBits &o) const
    {
        return SignExponent == o.SignExponent && Significand == o.Significand;
    }
    bool operator!=(const TExtendedBits &o) const { return !(*this == o); }
};

inline constexpr std::uint16_t kExtendedSignBit = 0x8000;
inline constexpr std::uint16_t kExtendedExponentMask = 0x7FFF;
inline constexpr int kExtendedBias = 16383;
inline constexpr std::uint64_t kExtendedIntegerBit = std::uint64_t{1} << 63;
inline constexpr std::uint64_t kExtendedQuietBit = std::uint64_t{1} << 62;

} // namespace rotation
