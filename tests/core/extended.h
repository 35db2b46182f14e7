// Extended values for the tests: named values of the format built from their
// bits, exact comparison, printing, and MPFR as the reference of correct
// rounding. The same on every back end and processor.
#pragma once

#include "core/fpu.h"
#include "core/fpu_mpfr_interop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace rotation::testing {

inline Extended FromBits(std::uint16_t signExponent, std::uint64_t significand)
{
    return Extended::FromBits(TExtendedBits{signExponent, significand});
}

inline const Extended kLargest = FromBits(0x7FFE, ~std::uint64_t{0});
inline const Extended kSmallestNormal = FromBits(0x0001, kExtendedIntegerBit);
inline const Extended kSmallestSubnormal = FromBits(0x0000, 1);
inline const Extended kInfinity = Extended::Infinity();
inline const Extended kNaN = Extended(std::numeric_limits<double>::quiet_NaN());

// The neighbours of a finite non-zero normal value at 64 bits, nearer to 0
// and farther from it.
inline Extended Nearer0(const Extended &v)
{
    TExtendedBits b = v.Bits();
    if (b.Significand == kExtendedIntegerBit) {
        --b.SignExponent;
        b.Significand = ~std::uint64_t{0};
    } else {
        --b.Significand;
    }
    return Extended::FromBits(b);
}
inline Extended Farther0(const Extended &v)
{
    TExtendedBits b = v.Bits();
    if (b.Significand == ~std::uint64_t{0}) {
        ++b.SignExponent;
        b.Significand = kExtendedIntegerBit;
    } else {
        ++b.Significand;
    }
    return Extended::FromBits(b);
}

// "0x4000:C90FDAA22168C235 (3.1415926535897931)": the bits, then the value
// rounded to double for the reader.
template <class X>
std::string DescribeExtended(const X &v)
{
    const TExtendedBits b = v.Bits();
    char buf[96];
    std::snprintf(buf, sizeof buf, "0x%04X:%016llX (%.17g)", b.SignExponent,
                  static_cast<unsigned long long>(b.Significand), RoundToDouble(v));
    return buf;
}

inline ::testing::AssertionResult SameExtended(const char *ae, const char *be, const Extended &a,
                                               const Extended &b)
{
    if (a.Bits() == b.Bits())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ae << " is " << DescribeExtended(a) << "\n"
                                         << be << " is " << DescribeExtended(b);
}

// The correctly rounded extended value of a decimal or hexadecimal text, by
// MPFR (at 64 bits, in the x87 exponent range with its subnormals).
inline Extended CorrectlyRounded(const char *text)
{
    mpfr_t x;
    mpfr_init2(x, 64);
    const int t = mpfr_set_str(x, text, 0, MPFR_RNDN);
    EXPECT_EQ(mpfr_get_prec(x), 64);
    const mpfr::Extended e = mpfr::FromMpfr(x, t);
    mpfr_clear(x);
    return Extended::FromBits(e.Bits());
}

// Sets x (precision 64 or more) to v exactly, read off v's bits: the
// significand times 2 to the unbiased exponent less 63 (a subnormal's
// exponent is that of the smallest normal); a NaN gives NaN.
inline void SetMpfr(mpfr_ptr x, const Extended &v)
{
    const TExtendedBits b = v.Bits();
    const bool negative = (b.SignExponent & kExtendedSignBit) != 0;
    const int biased = b.SignExponent & kExtendedExponentMask;
    if (biased == kExtendedExponentMask) {
        if ((b.Significand & ~kExtendedIntegerBit) != 0)
            mpfr_set_nan(x);
        else
            mpfr_set_inf(x, negative ? -1 : 1);
        return;
    }
    mpfr_set_uj_2exp(x, b.Significand, (biased == 0 ? 1 : biased) - kExtendedBias - 63, MPFR_RNDN);
    mpfr_setsign(x, x, negative, MPFR_RNDN);
}

} // namespace rotation::testing

#define EXPECT_SAME_EXTENDED(a, b) EXPECT_PRED_FORMAT2(::rotation::testing::SameExtended, a, b)
#define ASSERT_SAME_EXTENDED(a, b) ASSERT_PRED_FORMAT2(::rotation::testing::SameExtended, a, b)
