// RoundToInt32 and its inline form against the C library's rintl: the same
// integer, or the same invalid operation, for every extended value.
#include "exact.h"
#include "fpu.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>

using namespace rotation;

namespace {

using rotation::testing::operator<<;

// What rintl (nearest, ties to even, in the mode the program keeps) and the
// int32 range make of v; false where the rounding must fail.
bool LibraryRound(long double v, std::int32_t &out)
{
    const long double r = std::rint(v);
    if (!(r >= -2147483648.0L && r <= 2147483647.0L))
        return false;
    out = static_cast<std::int32_t>(r);
    return true;
}

enum class Via { Inline, Call };

// Empty when both roundings agree with the library on v, else what differs.
std::string Disagreement(long double v, Via via)
{
    std::int32_t want = 0;
    const bool inRange = LibraryRound(v, want);
    std::ostringstream why;
    try {
        const std::int32_t got = via == Via::Inline ? RoundToInt32Inline(v) : RoundToInt32(v);
        if (!inRange)
            why << "gave " << got << " where the library's result is out of range";
        else if (got != want)
            why << "gave " << got << ", the library " << want;
    } catch (const EMathError &e) {
        if (inRange)
            why << "raised " << e.what() << " where the library gives " << want;
        else if (e.Fault() != MathFault::InvalidOperation)
            why << "raised " << e.what() << " instead of an invalid operation";
    }
    if (why.tellp() > 0) {
        char hex[64];
        std::snprintf(hex, sizeof hex, "%La", v);
        return std::string(hex) + " (" + (via == Via::Inline ? "inline" : "call") + "): " + why.str();
    }
    return {};
}

struct EdgeCase {
    const char *name;
    long double in;
};

class RoundEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(RoundEdge, AgreesWithTheLibrary)
{
    EXPECT_EQ(Disagreement(GetParam().in, Via::Inline), "");
    EXPECT_EQ(Disagreement(GetParam().in, Via::Call), "");
}

constexpr long double kInf = std::numeric_limits<long double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, RoundEdge,
    ::testing::Values(
        EdgeCase{"Zero", 0.0L}, EdgeCase{"MinusZero", -0.0L}, EdgeCase{"Half", 0.5L},
        EdgeCase{"MinusHalf", -0.5L}, EdgeCase{"JustBelowHalf", std::nextafter(0.5L, 0.0L)},
        EdgeCase{"JustAboveHalf", std::nextafter(0.5L, 1.0L)}, EdgeCase{"OneAndAHalf", 1.5L},
        EdgeCase{"MinusTwoAndAHalf", -2.5L}, EdgeCase{"Smallest", LDBL_TRUE_MIN},
        EdgeCase{"MinusSmallest", -LDBL_TRUE_MIN},
        // a tie of a number whose 64 bits are all in use
        EdgeCase{"TieNear2To61", 0x1p61L + 0.5L}, EdgeCase{"LargestInt32", 2147483647.0L},
        EdgeCase{"JustBelowUpperTie", std::nextafter(2147483647.5L, 0.0L)},
        EdgeCase{"UpperTieRoundsOut", 2147483647.5L}, EdgeCase{"SmallestInt32", -2147483648.0L},
        EdgeCase{"LowerTieRoundsIn", -2147483648.5L},
        EdgeCase{"JustBelowLowerTie", std::nextafter(-2147483648.5L, -kInf)},
        EdgeCase{"TwoTo62", 0x1p62L}, EdgeCase{"JustBelow2To62", std::nextafter(0x1p62L, 0.0L)},
        EdgeCase{"MinusTwoTo62", -0x1p62L}, EdgeCase{"TwoTo63", 0x1p63L}, EdgeCase{"TwoTo64", 0x1p64L},
        EdgeCase{"Largest", LDBL_MAX}, EdgeCase{"MinusLargest", -LDBL_MAX}, EdgeCase{"Infinity", kInf},
        EdgeCase{"MinusInfinity", -kInf},
        EdgeCase{"NaN", std::numeric_limits<long double>::quiet_NaN()}),
    [](const auto &row) { return std::string(row.param.name); });

// Values with all 64 significand bits random, from far below 1 to beyond the
// int32 range, and ties and their neighbours across the whole range.
TEST(RoundToInt32, AgreesWithTheLibraryOnRandomValues)
{
    std::mt19937_64 rng(20240611);
    std::uniform_int_distribution<int> exponent(-70, 34);
    std::uniform_int_distribution<std::int64_t> integer(-2147483649LL, 2147483648LL);
    int disagreements = 0;
    for (int i = 0; i < 100000 && disagreements < 10; ++i) {
        const std::uint64_t bits = rng() | (std::uint64_t{1} << 63);
        long double v = std::ldexp(static_cast<long double>(bits), exponent(rng) - 63);
        if (rng() & 1)
            v = -v;
        const long double tie = static_cast<long double>(integer(rng)) + 0.5L;
        for (long double x : {v, tie, std::nextafter(tie, -kInf), std::nextafter(tie, kInf)})
            for (Via via : {Via::Inline, Via::Call}) {
                const std::string d = Disagreement(x, via);
                if (!d.empty()) {
                    ADD_FAILURE() << d;
                    ++disagreements;
                }
            }
    }
}

TEST(RoundToInt32, FailureLeavesNoFlagSet)
{
    EXPECT_MATH_ERROR(RoundToInt32Inline(2147483647.5L), MathFault::InvalidOperation);
    EXPECT_MATH_ERROR(RoundToInt32Inline(std::numeric_limits<long double>::quiet_NaN()),
                      MathFault::InvalidOperation);
}

} // namespace
