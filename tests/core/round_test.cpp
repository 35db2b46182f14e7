// RoundToInt32 against MPFR's rounding to an integer (nearest, ties to even)
// and the int32 range: the same integer, or the same invalid operation, for
// every extended value.
#include "exact.h"
#include "extended.h"
#include "fpu.h"

#include <cmath>
#include <limits>
#include <random>
#include <sstream>

using namespace rotation;
using namespace rotation::testing;

namespace {

using rotation::testing::operator<<;

// What rounding to the nearest integer, ties to even, and the int32 range
// make of v; false where the rounding must fail.
bool ReferenceRound(const Extended &v, std::int32_t &out)
{
    if (!IsFinite(v))
        return false;
    mpfr_t x;
    mpfr_init2(x, 64);
    SetMpfr(x, v);
    mpfr_rint(x, x, MPFR_RNDN);
    const bool fits = mpfr_cmp_si(x, std::numeric_limits<std::int32_t>::min()) >= 0 &&
                      mpfr_cmp_si(x, std::numeric_limits<std::int32_t>::max()) <= 0;
    if (fits)
        out = static_cast<std::int32_t>(mpfr_get_si(x, MPFR_RNDN));
    mpfr_clear(x);
    return fits;
}

// Empty when RoundToInt32 agrees with the reference on v, else what differs.
std::string Disagreement(const Extended &v)
{
    std::int32_t want = 0;
    const bool inRange = ReferenceRound(v, want);
    std::ostringstream why;
    try {
        const std::int32_t got = RoundToInt32(v);
        if (!inRange)
            why << "gave " << got << " where the rounded value is out of range";
        else if (got != want)
            why << "gave " << got << ", the reference " << want;
    } catch (const EMathError &e) {
        if (inRange)
            why << "raised " << e.what() << " where the reference gives " << want;
        else if (e.Fault() != MathFault::InvalidOperation)
            why << "raised " << e.what() << " instead of an invalid operation";
    }
    if (why.tellp() > 0)
        return DescribeExtended(v) + ": " + why.str();
    return {};
}

struct EdgeCase {
    const char *name;
    Extended in;
};

class RoundEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(RoundEdge, AgreesWithTheReference)
{
    EXPECT_EQ(Disagreement(GetParam().in), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoundEdge,
    ::testing::Values(
        EdgeCase{"Zero", 0.0}, EdgeCase{"MinusZero", -0.0}, EdgeCase{"Half", 0.5}, EdgeCase{"MinusHalf", -0.5},
        EdgeCase{"JustBelowHalf", Nearer0(0.5)}, EdgeCase{"JustAboveHalf", Farther0(0.5)},
        EdgeCase{"OneAndAHalf", 1.5}, EdgeCase{"MinusTwoAndAHalf", -2.5},
        EdgeCase{"Smallest", kSmallestSubnormal}, EdgeCase{"MinusSmallest", -kSmallestSubnormal},
        // a tie of a number whose 64 bits are all in use
        EdgeCase{"TieNear2To61", Add(0x1p61, 0.5)}, EdgeCase{"LargestInt32", 2147483647.0},
        EdgeCase{"JustBelowUpperTie", Nearer0(2147483647.5)}, EdgeCase{"UpperTieRoundsOut", 2147483647.5},
        EdgeCase{"SmallestInt32", -2147483648.0}, EdgeCase{"LowerTieRoundsIn", -2147483648.5},
        EdgeCase{"JustBelowLowerTie", Farther0(-2147483648.5)}, EdgeCase{"TwoTo31", 0x1p31},
        EdgeCase{"TwoTo32", 0x1p32}, EdgeCase{"MinusTwoTo32", -0x1p32},
        EdgeCase{"JustBelowTwoTo32", Nearer0(0x1p32)}, EdgeCase{"TwoTo62", 0x1p62},
        EdgeCase{"JustBelow2To62", Nearer0(0x1p62)}, EdgeCase{"MinusTwoTo62", -0x1p62},
        EdgeCase{"TwoTo63", 0x1p63}, EdgeCase{"TwoTo64", 0x1p64}, EdgeCase{"Largest", kLargest},
        EdgeCase{"MinusLargest", -kLargest}, EdgeCase{"Infinity", kInfinity},
        EdgeCase{"MinusInfinity", -kInfinity}, EdgeCase{"NaN", kNaN}),
    [](const auto &row) { return std::string(row.param.name); });

// Values with all 64 significand bits random, from far below 1 to beyond the
// int32 range, and ties and their neighbours across the whole range.
TEST(RoundToInt32, AgreesWithTheReferenceOnRandomValues)
{
    std::mt19937_64 rng(20240611);
    std::uniform_int_distribution<int> exponent(-70, 34);
    std::uniform_int_distribution<std::int64_t> integer(-2147483649LL, 2147483648LL);
    int disagreements = 0;
    for (int i = 0; i < 30000 && disagreements < 10; ++i) {
        const std::uint64_t bits = rng() | kExtendedIntegerBit;
        const auto biased = static_cast<std::uint16_t>(kExtendedBias + exponent(rng));
        Extended v = FromBits(biased, bits);
        if (rng() & 1)
            v = -v;
        const Extended tie = Add(static_cast<double>(integer(rng)), 0.5);
        for (const Extended &x : {v, tie, Nearer0(tie), Farther0(tie)}) {
            const std::string d = Disagreement(x);
            if (!d.empty()) {
                ADD_FAILURE() << d;
                ++disagreements;
            }
        }
    }
}

TEST(RoundToInt32, FailureLeavesNoFlagSet)
{
    EXPECT_MATH_ERROR(RoundToInt32(2147483647.5), MathFault::InvalidOperation);
    EXPECT_MATH_ERROR(RoundToInt32(kNaN), MathFault::InvalidOperation);
}

} // namespace
