#include "core/fpu.h"
#include "core/version.h"
#include "exact.h"
#include "extended.h"

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

using namespace rotation;
using namespace rotation::testing;

namespace {

using rotation::testing::operator<<;

// The build runs on the back end its processor should have, as this test
// sees the processor and the compiler for itself rather than as the
// configure did: the hardware wherever long double is the x87 extended
// format on x86 (and there the unit must round to 64 bits), MPFR elsewhere
// or where the build asked for it; and --version says which. A configure check that goes astray for a reason
// of its own would otherwise put x86 on the software arithmetic, ten times
// slower, with nothing to show for it.
TEST(Arithmetic, IsTheOneThisProcessorShouldRunAndVersionNamesIt)
{
#if (defined(__i386__) || defined(__x86_64__)) && !defined(__EMSCRIPTEN__)
    constexpr bool x86 = true;
#else
    constexpr bool x86 = false;
#endif
    constexpr bool x87Format =
        std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::max_exponent == 16384;
    // The software arithmetic where the build asked for it by name (the
    // mpfr build on x86, which the tests hold against the hardware).
    const bool askedForMpfr = std::string(ROTATION_ARITHMETIC_ASKED) == "mpfr";
    const std::string expected = x86 && x87Format && !askedForMpfr ? "x87" : "mpfr";
    EXPECT_EQ(ArithmeticName(), expected);
    if (x86 && x87Format) {
        // In effect: the unit keeps 64 bits, so 1 + 2^-63 is not 1, as it
        // would be rounded to a double's 53.
        volatile long double one = 1;
        volatile long double tiny = 0x1p-63L;
        const long double sum = one + tiny;
        EXPECT_EQ(static_cast<long double>(tiny), sum - one);
    }
    const std::string line = VersionLine("rotation-render");
    EXPECT_EQ(line.substr(line.find(" (")), " (arithmetic: " + expected + ")") << line;
}

TEST(StoreDouble, RoundsToNearestEven)
{
    // 1 + 2^-53 is the tie between 1 and 1 + 2^-52: stays 1 (even);
    // 1 + 3*2^-53 is the tie above 1 + 2^-52: goes to 1 + 2^-51 (even).
    EXPECT_SAME_DOUBLE(StoreDouble(Add(1.0, 0x1p-53)), 1.0);
    EXPECT_SAME_DOUBLE(StoreDouble(Add(1.0, 0x3p-53)), 1.0 + 0x1p-51);
    EXPECT_SAME_DOUBLE(StoreDouble(Add(Add(1.0, 0x1p-53), 0x1p-63)), 1.0 + 0x1p-52);
}

TEST(StoreDouble, OverflowsOnlyForFiniteValuesBeyondTheRange)
{
    // DBL_MAX has an odd significand, so the tie above it rounds to infinity.
    const Extended tie = Add(DBL_MAX, 0x1p970);
    EXPECT_SAME_DOUBLE(StoreDouble(Sub(tie, 0x1p960)), DBL_MAX);
    EXPECT_MATH_ERROR(StoreDouble(tie), MathFault::Overflow);
    EXPECT_MATH_ERROR(StoreDouble(-CorrectlyRounded("1e400")), MathFault::Overflow);
    EXPECT_TRUE(std::isinf(StoreDouble(kInfinity)));
    EXPECT_TRUE(std::isnan(StoreDouble(kNaN)));
}

TEST(StoreDouble, UnderflowPassesSilently)
{
    EXPECT_SAME_DOUBLE(StoreDouble(CorrectlyRounded("1e-400")), 0.0);
    EXPECT_SAME_DOUBLE(StoreDouble(-CorrectlyRounded("1e-400")), -0.0);
    EXPECT_SAME_DOUBLE(StoreDouble(0x1p-1074), 0x1p-1074);
    // 3 * 2^-1076 lies between 2^-1075 and 2^-1074, nearer the latter
    EXPECT_SAME_DOUBLE(StoreDouble(Mul(3.0, CorrectlyRounded("0x1p-1076"))), 0x1p-1074);
}

struct FaultCase {
    const char *name;
    Extended (*op)(Extended, Extended);
    Extended a, b;
    MathFault fault;
};

class ArithmeticFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ArithmeticFaultTest, Raises)
{
    const FaultCase &c = GetParam();
#ifdef FE_INEXACT
    std::feraiseexcept(FE_INEXACT); // unrelated flags are no error
#endif
    EXPECT_MATH_ERROR(c.op(c.a, c.b), c.fault);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArithmeticFaultTest,
    ::testing::Values(FaultCase{"OneOverZero", Div, 1, 0, MathFault::DivisionByZero},
                      FaultCase{"MinusOneOverMinusZero", Div, -1, -0.0, MathFault::DivisionByZero},
                      FaultCase{"SubnormalOverZero", Div, kSmallestSubnormal, 0, MathFault::DivisionByZero},
                      FaultCase{"ZeroOverZero", Div, 0, 0, MathFault::InvalidOperation},
                      FaultCase{"InfOverInf", Div, kInfinity, kInfinity, MathFault::InvalidOperation},
                      FaultCase{"InfTimesZero", Mul, kInfinity, 0, MathFault::InvalidOperation},
                      FaultCase{"InfMinusInf", Sub, kInfinity, kInfinity, MathFault::InvalidOperation},
                      FaultCase{"InfPlusMinusInf", Add, kInfinity, -kInfinity, MathFault::InvalidOperation},
                      FaultCase{"ProductBeyondRange", Mul, kLargest, 2, MathFault::Overflow},
                      FaultCase{"SumBeyondRange", Add, kLargest, kLargest, MathFault::Overflow},
                      FaultCase{"QuotientBeyondRange", Div, kLargest, 0.5, MathFault::Overflow}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(Arithmetic, InfinitiesAndUnderflowAreNoError)
{
    EXPECT_SAME_EXTENDED(Mul(kInfinity, 2), kInfinity);
    EXPECT_SAME_EXTENDED(Div(kInfinity, 0), kInfinity);
    EXPECT_SAME_EXTENDED(Div(1, kInfinity), Extended(0));
    EXPECT_SAME_EXTENDED(Mul(kSmallestNormal, kSmallestNormal), Extended(0));
    EXPECT_SAME_EXTENDED(Mul(-kSmallestNormal, kSmallestNormal), Extended(-0.0));
    EXPECT_TRUE(IsNaN(Add(kNaN, 1)));
}

// Below the smallest normal the values keep fewer bits, rounded once, ties to
// even, down to 2^-16445 (gradual underflow), as on the x87 unit.
TEST(Arithmetic, UnderflowIsGradual)
{
    EXPECT_SAME_EXTENDED(Div(kSmallestNormal, 2), FromBits(0x0000, 0x4000000000000000));
    EXPECT_SAME_EXTENDED(Div(kSmallestNormal, CorrectlyRounded("0x1p63")), kSmallestSubnormal);
    // 2^-16446 is the tie between 0 and the smallest subnormal: 0 (even)
    EXPECT_SAME_EXTENDED(Div(kSmallestSubnormal, 2), Extended(0));
    // 3 * 2^-16447 is above the tie: the smallest subnormal
    EXPECT_SAME_EXTENDED(Div(Mul(kSmallestSubnormal, 3), 4), kSmallestSubnormal);
    // 3 * 2^-16446 is the tie between 1 and 2 units: 2 (even)
    EXPECT_SAME_EXTENDED(Div(Mul(kSmallestSubnormal, 3), 2), FromBits(0x0000, 2));
    // the largest subnormal plus the smallest is the smallest normal
    EXPECT_SAME_EXTENDED(Add(FromBits(0x0000, 0x7FFFFFFFFFFFFFFF), kSmallestSubnormal), kSmallestNormal);
}

TEST(Extended, ConvertsDoublesAndIntegersExactly)
{
    EXPECT_SAME_EXTENDED(Extended(0x1p-1074), FromBits(0x3BCD, kExtendedIntegerBit));
    EXPECT_SAME_EXTENDED(Extended(-DBL_MAX), FromBits(0xC3FE, 0xFFFFFFFFFFFFF800));
    EXPECT_SAME_EXTENDED(Extended(-0.0), FromBits(0x8000, 0));
    EXPECT_SAME_EXTENDED(Extended(std::numeric_limits<std::int32_t>::min()),
                         FromBits(0xC01E, kExtendedIntegerBit));
    EXPECT_SAME_EXTENDED(Extended(std::numeric_limits<std::int32_t>::max()), FromBits(0x401D, 0xFFFFFFFE00000000));
    EXPECT_SAME_EXTENDED(Extended(1), FromBits(0x3FFF, kExtendedIntegerBit));
}

TEST(MathError, MessagesAreTheProgramsOwn)
{
    EXPECT_STREQ(EMathError(MathFault::InvalidOperation).what(), "Invalid floating point operation");
    EXPECT_STREQ(EMathError(MathFault::DivisionByZero).what(), "Floating point division by zero");
    EXPECT_STREQ(EMathError(MathFault::Overflow).what(), "Floating point overflow");
}

} // namespace
