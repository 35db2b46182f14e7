// The x87 back end: an extended value is the compiler's long double, which on
// x86 with GCC or Clang is the x87 extended format, and every operation is
// one instruction of the unit. The unit must be set to 64-bit precision and
// rounding to nearest (SetFloatingPointMode); Linux starts programs so, other
// C runtimes may start at 53 bits.
//
// Use it through fpu.h. It is a header of its own so that the tests can hold
// it against the mpfr back end in one program.
#pragma once

#include "core/fpu_fault.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// ROTATION_HAVE_X87 is 1 where long double is the x87 extended format: the
// configure asks the compiler (cmake/arithmetic.cmake).
#ifndef ROTATION_HAVE_X87
#error "ROTATION_HAVE_X87 is not set: build with CMake, which asks the compiler for it"
#endif

#if ROTATION_HAVE_X87

namespace rotation::x87 {

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "the configure took long double for the x87 extended format, and it is not");

class Extended {
public:
    Extended() = default;
    // Both conversions are exact.
    Extended(double d) : v_(d) {}
    Extended(std::int32_t i) : v_(i) {}

    static Extended FromBits(TExtendedBits b)
    {
        Extended e;
        std::memcpy(&e.v_, &b.Significand, sizeof b.Significand);
        std::memcpy(reinterpret_cast<unsigned char *>(&e.v_) + sizeof b.Significand, &b.SignExponent,
                    sizeof b.SignExponent);
        return e;
    }
    TExtendedBits Bits() const
    {
        TExtendedBits b;
        std::memcpy(&b.Significand, &v_, sizeof b.Significand);
        std::memcpy(&b.SignExponent, reinterpret_cast<const unsigned char *>(&v_) + sizeof b.Significand,
                    sizeof b.SignExponent);
        return b;
    }
    static Extended Infinity() { return Extended(std::numeric_limits<long double>::infinity()); }

    // The sign flipped, NaN included; exact, never a fault.
    Extended operator-() const { return Extended(-v_); }

    // Quiet comparisons: false where either side is NaN (but !=).
    friend bool operator==(Extended a, Extended b) { return a.v_ == b.v_; }
    friend bool operator!=(Extended a, Extended b) { return a.v_ != b.v_; }
    friend bool operator<(Extended a, Extended b) { return std::isless(a.v_, b.v_); }
    friend bool operator<=(Extended a, Extended b) { return std::islessequal(a.v_, b.v_); }
    friend bool operator>(Extended a, Extended b) { return std::isgreater(a.v_, b.v_); }
    friend bool operator>=(Extended a, Extended b) { return std::isgreaterequal(a.v_, b.v_); }

    friend bool IsNaN(Extended a) { return std::isnan(a.v_); }
    friend bool IsInf(Extended a) { return std::isinf(a.v_); }
    friend bool IsFinite(Extended a) { return std::isfinite(a.v_); }
    friend bool IsZero(Extended a) { return a.v_ == 0; }
    friend bool SignBit(Extended a) { return std::signbit(a.v_); }

    // A NaN out of non-NaN operands is an invalid operation (inf - inf,
    // inf * 0, 0 / 0, inf / inf); an infinity out of finite operands is an
    // overflow. A NaN operand propagates quietly, as a quiet NaN does on the
    // unit.
    static Extended Checked(long double r, long double a, long double b)
    {
        if (std::isnan(r)) {
            if (!std::isnan(a) && !std::isnan(b))
                RaiseMathError(MathFault::InvalidOperation);
        } else if (std::isinf(r) && std::isfinite(a) && std::isfinite(b)) {
            RaiseMathError(MathFault::Overflow);
        }
        return Extended(r);
    }

    // The unit's results with every fault masked: an overflow gives an
    // infinity, an invalid operation a NaN, and nothing is raised.
    friend Extended operator+(Extended a, Extended b) { return Extended(a.v_ + b.v_); }
    friend Extended operator-(Extended a, Extended b) { return Extended(a.v_ - b.v_); }
    friend Extended operator*(Extended a, Extended b) { return Extended(a.v_ * b.v_); }
    friend Extended operator/(Extended a, Extended b) { return Extended(a.v_ / b.v_); }

    friend Extended Add(Extended a, Extended b) { return Checked(a.v_ + b.v_, a.v_, b.v_); }
    friend Extended Sub(Extended a, Extended b) { return Checked(a.v_ - b.v_, a.v_, b.v_); }
    friend Extended Mul(Extended a, Extended b) { return Checked(a.v_ * b.v_, a.v_, b.v_); }
    friend Extended Div(Extended a, Extended b)
    {
        if (b.v_ == 0 && std::isfinite(a.v_) && a.v_ != 0)
            RaiseMathError(MathFault::DivisionByZero);
        return Checked(a.v_ / b.v_, a.v_, b.v_);
    }

    // Rounded to double as a store does, without the overflow check: a
    // finite value beyond the double range gives an infinity.
    friend double RoundToDouble(Extended v) { return static_cast<double>(v.v_); }

    friend double StoreDouble(Extended v)
    {
        const double d = static_cast<double>(v.v_);
        if (std::isinf(d) && std::isfinite(v.v_))
            RaiseMathError(MathFault::Overflow);
        return d;
    }

    // The store to int32 rounds in the unit's mode, nearest with ties to
    // even. Out of the range (or NaN), with the invalid operation masked, it
    // stores the "integer indefinite", -2^31, which is also the value of a
    // few inputs in range: only then are the bounds looked at. They are where
    // rounding leaves the int32 range: -2^31 - 0.5 goes to -2^31 (even),
    // 2^31 - 0.5 to 2^31 (even); both are exact. The invalid flag that the
    // store leaves is cleared by the error, as every fault's is.
    friend std::int32_t RoundToInt32(Extended v)
    {
        std::int32_t r;
        asm("fistl %0" : "=m"(r) : "t"(v.v_));
        if (r != std::numeric_limits<std::int32_t>::min() || (v.v_ >= -2147483648.5L && v.v_ < 2147483647.5L))
            return r;
        RaiseMathError(MathFault::InvalidOperation);
    }

private:
    explicit Extended(long double v) : v_(v) {}

    long double v_ = 0;
};

// The operations above and their declarations for ordinary lookup.
Extended Add(Extended a, Extended b);
Extended Sub(Extended a, Extended b);
Extended Mul(Extended a, Extended b);
Extended Div(Extended a, Extended b);
double RoundToDouble(Extended v);
double StoreDouble(Extended v);
std::int32_t RoundToInt32(Extended v);

// The control word the arithmetic needs: 64-bit precision (PC = 11), round
// to nearest (RC = 00), every exception masked (the results of a masked
// fault, an infinity or a NaN, are what the checks look at).
inline constexpr std::uint16_t kControlWordMask = 0x0F3F; // RC, PC and the six masks
inline constexpr std::uint16_t kControlWordWanted = 0x033F;

inline std::uint16_t ControlWord()
{
    std::uint16_t cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

inline void SetControlWord(std::uint16_t cw)
{
    asm volatile("fldcw %0" : : "m"(cw));
}

inline void SetFloatingPointMode()
{
    SetControlWord(static_cast<std::uint16_t>((ControlWord() & ~kControlWordMask) | kControlWordWanted));
}

inline bool FloatingPointModeIsSet()
{
    return (ControlWord() & kControlWordMask) == kControlWordWanted;
}

} // namespace rotation::x87

#endif
