// RoundToInt32: a table of its ties and edges with exact results, and
// MPFR's rounding to an integer (nearest, ties to even) with the int32 range
// as the reference: the same integer, or the same invalid operation, for
// every extended value.
#include "core/fpu.h"
#include "exact.h"
#include "extended.h"

#include <cmath>
#include <limits>
#include <optional>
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

// Every tie of the program's own values and of the int32 range, with its
// neighbours just below and above, and the values where the result or the
// failure changes. `out` is the integer; an empty `out` is the invalid
// operation. Each row is also checked against the reference.
struct RoundCase {
    const char *name;
    Extended in;
    std::optional<std::int32_t> out;
};

constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::nullopt_t kInvalid = std::nullopt;

class RoundToInt32Table : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundToInt32Table, TiesGoToEvenAndBeyondTheRangeIsInvalid)
{
    const RoundCase &c = GetParam();
    if (c.out)
        EXPECT_EQ(RoundToInt32(c.in), *c.out);
    else
        EXPECT_MATH_ERROR(RoundToInt32(c.in), MathFault::InvalidOperation);
    EXPECT_EQ(Disagreement(c.in), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoundToInt32Table,
    ::testing::Values(
        RoundCase{"Zero", 0.0, 0}, RoundCase{"MinusZero", -0.0, 0}, RoundCase{"Half", 0.5, 0},
        RoundCase{"MinusHalf", -0.5, 0}, RoundCase{"JustBelowHalf", Nearer0(0.5), 0},
        RoundCase{"JustAboveHalf", Farther0(0.5), 1}, RoundCase{"OneAndAHalf", 1.5, 2},
        RoundCase{"MinusOneAndAHalf", -1.5, -2}, RoundCase{"TwoAndAHalf", 2.5, 2},
        RoundCase{"MinusTwoAndAHalf", -2.5, -2}, RoundCase{"ThreeAndAHalf", 3.5, 4},
        RoundCase{"TieUpToEven", 187.5, 188}, RoundCase{"TieDownToEven", 312.5, 312},
        // 62.5 + 2^-58 is just above the tie: up, where 62.5 goes down
        RoundCase{"JustAboveTie", Add(62.5, 0x1p-58), 63}, RoundCase{"ExactTie", 62.5, 62},
        RoundCase{"JustBelowTie", Sub(63.5, 0x1p-57), 63}, RoundCase{"Smallest", kSmallestSubnormal, 0},
        RoundCase{"MinusSmallest", -kSmallestSubnormal, 0},
        // a tie of a number whose 64 bits are all in use
        RoundCase{"TieNear2To61", Add(0x1p61, 0.5), kInvalid}, RoundCase{"LargestInt", 2147483647.4, 2147483647},
        RoundCase{"LargestInt32", 2147483647.0, 2147483647},
        RoundCase{"JustBelowUpperTie", Nearer0(2147483647.5), 2147483647},
        RoundCase{"UpperTieRoundsOut", 2147483647.5, kInvalid},
        RoundCase{"SmallestInt32", -2147483648.0, kInt32Min},
        RoundCase{"LowerTieRoundsIn", -2147483648.5, kInt32Min},
        RoundCase{"JustBelowLowerTie", Farther0(-2147483648.5), kInvalid},
        RoundCase{"BelowRange", -2147483649.0, kInvalid}, RoundCase{"TwoTo31", 0x1p31, kInvalid},
        RoundCase{"TwoTo32", 0x1p32, kInvalid}, RoundCase{"MinusTwoTo32", -0x1p32, kInvalid},
        RoundCase{"JustBelowTwoTo32", Nearer0(0x1p32), kInvalid}, RoundCase{"TwoTo62", 0x1p62, kInvalid},
        RoundCase{"JustBelow2To62", Nearer0(0x1p62), kInvalid}, RoundCase{"MinusTwoTo62", -0x1p62, kInvalid},
        RoundCase{"TwoTo63", 0x1p63, kInvalid}, RoundCase{"TwoTo64", 0x1p64, kInvalid},
        RoundCase{"Largest", kLargest, kInvalid}, RoundCase{"MinusLargest", -kLargest, kInvalid},
        RoundCase{"Infinity", kInfinity, kInvalid}, RoundCase{"MinusInfinity", -kInfinity, kInvalid},
        RoundCase{"NaN", kNaN, kInvalid}),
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
