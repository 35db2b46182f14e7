#include "core/angletext.h"
#include "exact.h"
#include "extended.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace rotation;
using namespace rotation::testing;
using std::string_literals::operator""s;

namespace {

using rotation::testing::operator<<;

constexpr double kInf = std::numeric_limits<double>::infinity();

struct TextCase {
    const char *name;
    std::string text;
    double value; // the extended result rounded to double
    bool ok;
    std::size_t errorPos;
};

class AngleTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(AngleTextTest, ValueSuccessAndPosition)
{
    const TextCase &c = GetParam();
    const TAngleText r = ConvertAngleText(c.text);
    EXPECT_SAME_DOUBLE(StoreDouble(r.Value), c.value);
    EXPECT_EQ(r.Ok, c.ok);
    EXPECT_EQ(r.ErrorPos, c.errorPos);
}

INSTANTIATE_TEST_SUITE_P(
    ProgramExamples, AngleTextTest,
    ::testing::Values(
        TextCase{"Plain", "60", 60, true, 0}, TextCase{"LeadingBlank", " 60", 60, true, 0},
        TextCase{"TrailingBlankFails", "60 ", 60, false, 3}, TextCase{"DegreeSignFails", "60\xB0", 60, false, 3},
        TextCase{"LettersFail", "60abc", 60, false, 3}, TextCase{"Negative", "-60", -60, true, 0},
        TextCase{"FailureDropsSign", "-60 ", 60, false, 4}, TextCase{"Fraction", "1.5", 1.5, true, 0},
        TextCase{"SecondPointFails", "1.5.2", 15, false, 4}, TextCase{"CommaFails", "1,5", 1, false, 2},
        TextCase{"Exponent", "2.5e1", 25, true, 0}, TextCase{"AfterExponentNoScaling", "2.5e1x", 25, false, 6},
        TextCase{"ExponentWithoutDigits", "12.5e", 125, false, 6},
        TextCase{"ExponentSignWithoutDigits", "12.5e+", 125, false, 7},
        TextCase{"ExponentLetterInsteadOfDigit", "7eX", 7, false, 3}, TextCase{"LeadingPoint", ".5", 0.5, true, 0},
        TextCase{"TrailingPoint", "5.", 5, true, 0}, TextCase{"PointAlone", ".", 0, true, 0},
        TextCase{"ExponentAlone", "e5", 0, true, 0}, TextCase{"Empty", "", 0, false, 1},
        TextCase{"PlusAlone", "+", 0, false, 2}, TextCase{"MinusAlone", "-", 0, false, 2},
        TextCase{"BlanksAlone", "   ", 0, false, 4}, TextCase{"Word", "abc", 0, false, 1},
        TextCase{"LeadingTab", "\t60", 0, false, 1}, TextCase{"UpperCaseExponent", "1E+2", 100, true, 0},
        TextCase{"TwoSigns", "+-5", 0, false, 2},
        TextCase{"NulStops",
                 "6\0"
                 "0"s,
                 6, false, 2},
        TextCase{"FractionDigitsRunTogether", "12.34x", 1234, false, 6},
        TextCase{"UnderflowToZero", "1e-400", 0, true, 0}, TextCase{"TwoToThe63", "1e21", 1e21, true, 0},
        TextCase{"InfinityFrom5120", "1e5120", kInf, true, 0},
        TextCase{"InfinityEvenForZero", "0e6000", kInf, true, 0},
        TextCase{"NegativeInfinity", "-1e6000", -kInf, true, 0},
        TextCase{"ZeroFromMinus5120", "9e-5120", 0, true, 0},
        TextCase{"ExponentCountsFractionDigits", "0.5e5121", kInf, true, 0}),
    [](const auto &row) { return std::string(row.param.name); });

// 0.5e5120 is 5 * 10^5119: under the 5120 limit, so scaled, and past the
// extended range.
TEST(AngleText, ScalingBeyondTheExtendedRangeOverflows)
{
    EXPECT_MATH_ERROR(ConvertAngleText("2e4932"), MathFault::Overflow);
    EXPECT_MATH_ERROR(ConvertAngleText("1e5119"), MathFault::Overflow);
    EXPECT_MATH_ERROR(ConvertAngleText("0.5e5120"), MathFault::Overflow);
    // 1e4932 is just inside the range (the largest extended is about 1.19e4932)
    EXPECT_TRUE(IsFinite(ConvertAngleText("1e4932").Value));
}

TEST(AngleText, TooManyDigitsOverflowTheMantissa)
{
    EXPECT_MATH_ERROR(ConvertAngleText(std::string(5000, '9')), MathFault::Overflow);
    // 4000 digits still fit: 10^4000 is below 1.19e4932
    const TAngleText r = ConvertAngleText(std::string(4000, '9') + "x");
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.ErrorPos, 4001u);
    EXPECT_TRUE(IsFinite(r.Value));
}

TEST(AngleText, NegativeZeroKeepsItsSign)
{
    const TAngleText r = ConvertAngleText("-0");
    EXPECT_TRUE(r.Ok);
    EXPECT_TRUE(SignBit(r.Value));
}

struct SaturationCase {
    const char *name;
    const char *text;
    double value;
};

class ExponentSaturationTest : public ::testing::TestWithParam<SaturationCase> {};

// Exponent digits beyond the int32 range saturate instead of wrapping.
TEST_P(ExponentSaturationTest, SaturatesBySign)
{
    const TAngleText r = ConvertAngleText(GetParam().text);
    EXPECT_TRUE(r.Ok);
    EXPECT_SAME_DOUBLE(StoreDouble(r.Value), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExponentSaturationTest,
    ::testing::Values(
        SaturationCase{"Int32Max", "1e2147483647", kInf}, SaturationCase{"Int32MaxPlusOne", "1e2147483648", kInf},
        SaturationCase{"WouldWrapNegative", "1e4294967297", kInf},
        SaturationCase{"FiftyDigits", "1e12345678901234567890123456789012345678901234567890", kInf},
        SaturationCase{"NegativeFiftyDigits", "1e-12345678901234567890123456789012345678901234567890", 0},
        SaturationCase{"NegativeInt32Min", "5e-2147483648", 0},
        SaturationCase{"ManyFractionDigitsAgainstHugeExponent", "0.00000000000000000001e99999999999999", kInf}),
    [](const auto &row) { return std::string(row.param.name); });

// The text "1e" K scales 1 by the table factors that K picks, and 1 times a
// factor is the factor exactly: the conversion gives the factors' product.
// K from 1 to 31 picks 10^K of the first table alone; 32 i (i from 1 to 15)
// picks 10^0 of the first table and 10^(32 i) of the second; 512 i (i from 1
// to 9) 10^0 and 10^(512 i) of the third. So every factor the scaling reads
// is held to MPFR's value. (The 10^0 that open the second and third tables
// are never read: a factor of index 0 there is passed over.)
TEST(AngleText, EveryPowerOfTenOfTheScalingIsCorrectlyRounded)
{
    std::vector<int> exponents;
    for (int i = 1; i < 32; ++i)
        exponents.push_back(i);
    for (int i = 1; i < 16; ++i)
        exponents.push_back(32 * i);
    for (int i = 1; i < 10; ++i)
        exponents.push_back(512 * i);
    for (int k : exponents) {
        const std::string text = "1e" + std::to_string(k);
        EXPECT_SAME_EXTENDED(ConvertAngleText(text).Value, CorrectlyRounded(text.c_str())) << text;
    }
}

// Up to 19 digits the mantissa is exact, and up to 10^27 the power is exact,
// so one correctly rounded multiplication or division gives the correctly
// rounded extended value of the text.
TEST(AngleText, IsCorrectlyRoundedWhereTheScalingIsOneExactStep)
{
    std::mt19937_64 rng(20261215);
    for (int n = 0; n < 20000; ++n) {
        const int digits = 1 + static_cast<int>(rng() % 19);
        std::string mantissa;
        for (int d = 0; d < digits; ++d)
            mantissa += static_cast<char>('0' + rng() % 10);
        const int point = static_cast<int>(rng() % (digits + 1));
        std::string text = mantissa.substr(0, point) + "." + mantissa.substr(point);
        const int fraction = digits - point;
        // keep x - f within +-27
        const int e = static_cast<int>(rng() % 55) - 27;
        text += "e" + std::to_string(e + fraction);
        if (rng() % 2)
            text = "-" + text;
        const TAngleText r = ConvertAngleText(text);
        ASSERT_TRUE(r.Ok) << text;
        // MPFR reads "1.e5" but not ".e5": a leading point gets its zero
        const std::string reference = text[0] == '.' || (text[0] == '-' && text[1] == '.')
                                          ? std::string(text).insert(text[0] == '-' ? 1 : 0, "0")
                                          : text;
        ASSERT_SAME_EXTENDED(r.Value, CorrectlyRounded(reference.c_str())) << text;
    }
}

TEST(AngleText, LongInputsReturnPromptlyWithTheirPosition)
{
    // 4 MB of zeros, then a stray byte: the position is past all of them.
    std::string text(4 << 20, '0');
    text += '\x80';
    TAngleText r = ConvertAngleText(text);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.ErrorPos, text.size());
    EXPECT_EQ(r.Value, 0);

    // a million fraction digits scale 1 down to 0 without any error
    r = ConvertAngleText("0." + std::string(1000000, '0') + "1");
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.Value, 0);

    // every byte value, alone, never crashes and fails on its own position
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const bool digit = c >= '0' && c <= '9';
        r = ConvertAngleText(std::string(1, c) + "1");
        if (!digit && c != '.' && c != ' ' && c != '+' && c != '-' && c != 'e' && c != 'E') {
            EXPECT_FALSE(r.Ok) << b;
            EXPECT_EQ(r.ErrorPos, 1u) << b;
        }
    }
}

} // namespace

namespace {

// The entry hands its UTF-16 units over one byte each: what is not ASCII
// becomes 0x80, which stops the conversion where it stands.
TEST(EntryBytes, EveryUnitBeyondAsciiIsOneByte0x80)
{
    struct Case {
        const char *name;
        std::u16string units;
        std::string bytes;
    };
    for (const Case &c :
         {Case{"ascii", u"-12.5e3", "-12.5e3"}, Case{"empty", u"", ""}, Case{"degree sign", u"60\u00b0", "60\x80"},
          Case{"minus sign", u"\u22125",
               "\x80"
               "5"},
          Case{"fullwidth digit", u"\uff16\uff10", "\x80\x80"},
          Case{"surrogate pair, two units", u"1\U0001d7ce", "1\x80\x80"}, Case{"DEL is ASCII", u"\u007f", "\x7f"},
          Case{"NUL kept", std::u16string(1, u'\0'), std::string(1, '\0')}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EntryBytes(c.units), c.bytes);
    }
    // 0x80 stops the conversion: "60°" converts as far as "60".
    const TAngleText t = ConvertAngleText(EntryBytes(u"60\u00b0"));
    EXPECT_FALSE(t.Ok);
    EXPECT_EQ(t.ErrorPos, 3u);
}

} // namespace
