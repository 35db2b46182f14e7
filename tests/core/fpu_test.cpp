#include "exact.h"
#include "fpu.h"

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <limits>

using namespace rotation;

namespace {

using rotation::testing::operator<<;

constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

struct RoundCase {
    const char *name;
    long double in;
    std::int32_t out;
};

class RoundToInt32Test : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundToInt32Test, TiesGoToEven)
{
    EXPECT_EQ(RoundToInt32(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoundToInt32Test,
    ::testing::Values(RoundCase{"TwoAndAHalf", 2.5L, 2}, RoundCase{"ThreeAndAHalf", 3.5L, 4},
                      RoundCase{"MinusHalf", -0.5L, 0}, RoundCase{"MinusOneAndAHalf", -1.5L, -2},
                      RoundCase{"TieUpToEven", 187.5L, 188}, RoundCase{"TieDownToEven", 312.5L, 312},
                      // 62.5 + 2^-58 is just above the tie: up, where 62.5 goes down
                      RoundCase{"JustAboveTie", 62.5L + 0x1p-58L, 63}, RoundCase{"ExactTie", 62.5L, 62},
                      RoundCase{"JustBelowTie", 63.5L - 0x1p-57L, 63},
                      RoundCase{"LargestInt", 2147483647.4L, 2147483647},
                      RoundCase{"SmallestIntTie", -2147483648.5L, -2147483647 - 1}),
    [](const auto &row) { return std::string(row.param.name); });

struct InvalidRoundCase {
    const char *name;
    long double in;
};

class RoundToInt32InvalidTest : public ::testing::TestWithParam<InvalidRoundCase> {};

TEST_P(RoundToInt32InvalidTest, RaisesInvalidOperation)
{
    EXPECT_MATH_ERROR(RoundToInt32(GetParam().in), MathFault::InvalidOperation);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoundToInt32InvalidTest,
    ::testing::Values(InvalidRoundCase{"TieAboveRangeRoundsOut", 2147483647.5L},
                      InvalidRoundCase{"BelowRange", -2147483649.0L}, InvalidRoundCase{"Infinity", kInf},
                      InvalidRoundCase{"MinusInfinity", -kInf}, InvalidRoundCase{"NaN", kNaN}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(StoreDouble, RoundsToNearestEven)
{
    // 1 + 2^-53 is the tie between 1 and 1 + 2^-52: stays 1 (even);
    // 1 + 3*2^-53 is the tie above 1 + 2^-52: goes to 1 + 2^-51 (even).
    EXPECT_SAME_DOUBLE(StoreDouble(1.0L + 0x1p-53L), 1.0);
    EXPECT_SAME_DOUBLE(StoreDouble(1.0L + 0x3p-53L), 1.0 + 0x1p-51);
    EXPECT_SAME_DOUBLE(StoreDouble(1.0L + 0x1p-53L + 0x1p-63L), 1.0 + 0x1p-52);
}

TEST(StoreDouble, OverflowsOnlyForFiniteValuesBeyondTheRange)
{
    // DBL_MAX has an odd significand, so the tie above it rounds to infinity.
    const long double tie = static_cast<long double>(DBL_MAX) + 0x1p970L;
    EXPECT_SAME_DOUBLE(StoreDouble(tie - 0x1p960L), DBL_MAX);
    EXPECT_MATH_ERROR(StoreDouble(tie), MathFault::Overflow);
    EXPECT_MATH_ERROR(StoreDouble(-1e400L), MathFault::Overflow);
    EXPECT_TRUE(std::isinf(StoreDouble(kInf)));
    EXPECT_TRUE(std::isnan(StoreDouble(kNaN)));
}

TEST(StoreDouble, UnderflowPassesSilently)
{
    EXPECT_SAME_DOUBLE(StoreDouble(1e-400L), 0.0);
    EXPECT_SAME_DOUBLE(StoreDouble(-1e-400L), -0.0);
    EXPECT_SAME_DOUBLE(StoreDouble(0x1p-1074L), 0x1p-1074);
}

struct FaultCase {
    const char *name;
    long double (*op)(long double, long double);
    long double a, b;
    MathFault fault;
};

class ArithmeticFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ArithmeticFaultTest, Raises)
{
    const FaultCase &c = GetParam();
    std::feraiseexcept(FE_INEXACT); // unrelated flags are no error
    EXPECT_MATH_ERROR(c.op(c.a, c.b), c.fault);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArithmeticFaultTest,
    ::testing::Values(FaultCase{"OneOverZero", Div, 1, 0, MathFault::DivisionByZero},
                      FaultCase{"MinusOneOverMinusZero", Div, -1, -0.0L, MathFault::DivisionByZero},
                      FaultCase{"ZeroOverZero", Div, 0, 0, MathFault::InvalidOperation},
                      FaultCase{"InfOverInf", Div, kInf, kInf, MathFault::InvalidOperation},
                      FaultCase{"InfTimesZero", Mul, kInf, 0, MathFault::InvalidOperation},
                      FaultCase{"InfMinusInf", Sub, kInf, kInf, MathFault::InvalidOperation},
                      FaultCase{"InfPlusMinusInf", Add, kInf, -kInf, MathFault::InvalidOperation},
                      FaultCase{"ProductBeyondRange", Mul, LDBL_MAX, 2, MathFault::Overflow},
                      FaultCase{"SumBeyondRange", Add, LDBL_MAX, LDBL_MAX, MathFault::Overflow},
                      FaultCase{"QuotientBeyondRange", Div, LDBL_MAX, 0.5L, MathFault::Overflow}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(Arithmetic, InfinitiesAndUnderflowAreNoError)
{
    EXPECT_EQ(Mul(kInf, 2), kInf);
    EXPECT_EQ(Div(kInf, 0), kInf);
    EXPECT_EQ(Div(1, kInf), 0);
    EXPECT_EQ(Mul(LDBL_MIN, LDBL_MIN), 0);
    EXPECT_TRUE(std::isnan(Add(kNaN, 1)));
}

TEST(MathError, MessagesAreTheProgramsOwn)
{
    EXPECT_STREQ(EMathError(MathFault::InvalidOperation).what(), "Invalid floating point operation");
    EXPECT_STREQ(EMathError(MathFault::DivisionByZero).what(), "Floating point division by zero");
    EXPECT_STREQ(EMathError(MathFault::Overflow).what(), "Floating point overflow");
}

} // namespace
