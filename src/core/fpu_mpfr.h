// The mpfr back end: extended arithmetic in software, on GNU MPFR at 64-bit
// precision, rounding to nearest with ties to even, in the exponent range of
// the x87 extended format with its subnormals. Every result, every subnormal,
// every overflow, invalid operation and division by zero comes out as on the
// x87 unit, NaN payloads included; the tests hold the two against each other
// on x86.
//
// A value is kept as MPFR keeps a one-limb number (kind, sign, exponent and
// the 64-bit significand), so it is a plain value: copying it allocates
// nothing, and each operation lends its operands to MPFR as they are.
//
// Use it through fpu.h. It is a header of its own so that the tests can hold
// it against the x87 back end in one program.
#pragma once

#include "core/fpu_fault.h"

#include <cstdint>
#include <cstring>

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace rotation::mpfr {

class Extended {
public:
    Extended() = default;

    // Exact: a double has 53 bits and an exponent well inside the range.
    Extended(double d)
    {
        std::uint64_t u;
        std::memcpy(&u, &d, sizeof u);
        negative_ = (u >> 63) != 0;
        const int e = static_cast<int>((u >> 52) & 0x7FF);
        const std::uint64_t m = u & ((std::uint64_t{1} << 52) - 1);
        if (e == 0x7FF) {
            // A NaN keeps its payload and becomes quiet, as the unit's load does.
            kind_ = m == 0 ? Kind::Infinite : Kind::NaN;
            significand_ = m == 0 ? 0 : kExtendedIntegerBit | kExtendedQuietBit | (m << 11);
        } else if (e == 0) {
            if (m != 0)
                SetRegular(m, -1074);
        } else {
            SetRegular(m | (std::uint64_t{1} << 52), e - 1075);
        }
    }

    // Exact.
    Extended(std::int32_t i)
    {
        negative_ = i < 0;
        const std::uint64_t magnitude = negative_ ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(i))
                                                  : static_cast<std::uint64_t>(i);
        if (magnitude != 0)
            SetRegular(magnitude, 0);
    }

    static Extended FromBits(TExtendedBits b);
    TExtendedBits Bits() const;
    static Extended Infinity()
    {
        Extended e;
        e.kind_ = Kind::Infinite;
        return e;
    }

    // The sign flipped, NaN included; exact, never a fault.
    Extended operator-() const
    {
        Extended r = *this;
        r.negative_ = !negative_;
        return r;
    }

    // Quiet comparisons: false where either side is NaN (but !=).
    friend bool operator==(Extended a, Extended b) { return Compare(a, b) == 0; }
    friend bool operator!=(Extended a, Extended b) { return Compare(a, b) != 0; }
    friend bool operator<(Extended a, Extended b) { return Compare(a, b) == -1; }
    friend bool operator<=(Extended a, Extended b)
    {
        const int c = Compare(a, b);
        return c == -1 || c == 0;
    }
    friend bool operator>(Extended a, Extended b) { return Compare(a, b) == 1; }
    friend bool operator>=(Extended a, Extended b)
    {
        const int c = Compare(a, b);
        return c == 1 || c == 0;
    }

    friend bool IsNaN(Extended a) { return a.kind_ == Kind::NaN; }
    friend bool IsInf(Extended a) { return a.kind_ == Kind::Infinite; }
    friend bool IsFinite(Extended a) { return a.kind_ == Kind::Zero || a.kind_ == Kind::Regular; }
    friend bool IsZero(Extended a) { return a.kind_ == Kind::Zero; }
    friend bool SignBit(Extended a) { return a.negative_; }

    // The results with every fault masked, as the x87 unit gives them: an
    // overflow gives an infinity, an invalid operation a NaN, and nothing is
    // raised.
    friend Extended operator+(Extended a, Extended b);
    friend Extended operator-(Extended a, Extended b);
    friend Extended operator*(Extended a, Extended b);
    friend Extended operator/(Extended a, Extended b);

    // The checked operations; see fpu.h.
    friend Extended Add(Extended a, Extended b);
    friend Extended Sub(Extended a, Extended b);
    friend Extended Mul(Extended a, Extended b);
    friend Extended Div(Extended a, Extended b);
    friend double RoundToDouble(Extended v);
    friend double StoreDouble(Extended v);
    friend std::int32_t RoundToInt32(Extended v);

    enum class Kind : std::uint8_t { Zero, Regular, Infinite, NaN };

private:
    friend struct Access;

    // magnitude * 2^exponent, magnitude non-zero.
    void SetRegular(std::uint64_t magnitude, int exponent)
    {
        const int shift = LeadingZeros(magnitude);
        kind_ = Kind::Regular;
        significand_ = magnitude << shift;
        // MPFR reads the significand as 0.1xxx: the value is below 2^exponent_.
        exponent_ = exponent + 64 - shift;
    }

    static int LeadingZeros(std::uint64_t m)
    {
#if defined(_MSC_VER) && !defined(__clang__)
        unsigned long top;
        _BitScanReverse64(&top, m);
        return 63 - static_cast<int>(top);
#else
        return __builtin_clzll(m);
#endif
    }

    // -1, 0, 1, or 2 where either is NaN.
    static int Compare(Extended a, Extended b);

    // Regular: the top bit set, the value 0.significand_ * 2^exponent_.
    // NaN: the payload as the x87 unit would hold it (quiet bit set).
    std::uint64_t significand_ = 0;
    std::int32_t exponent_ = 0;
    Kind kind_ = Kind::Zero;
    bool negative_ = false;
};

// The operations above and their declarations for ordinary lookup.
Extended Add(Extended a, Extended b);
Extended Sub(Extended a, Extended b);
Extended Mul(Extended a, Extended b);
Extended Div(Extended a, Extended b);
double RoundToDouble(Extended v);
double StoreDouble(Extended v);
std::int32_t RoundToInt32(Extended v);

// MPFR takes the precision and the rounding with every call; what it keeps
// for the whole thread is the exponent range, in which every operation must
// be able to hold its result before the back end brings it into the x87
// format's range. MPFR starts with a range far wider; these set and check it.
void SetFloatingPointMode();
bool FloatingPointModeIsSet();

} // namespace rotation::mpfr
