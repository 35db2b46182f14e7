// Seconds as --pace, ROTATION_PACE, --duration and the page read them, and
// the sizes of the font chooser.
#include "core/fontsize.h"
#include "core/seconds.h"
#include "exact.h"

#include <string>

using namespace rotation;
using namespace rotation::testing;
using std::string_literals::operator""s;

namespace {

using rotation::testing::operator<<;

// Wide enough that only the text decides.
constexpr TSecondsRange kAnything{0, 1e300};

struct ReadCase {
    const char *name;
    // The exact characters handed to ReadSeconds, with nothing trimmed or normalised on the way.
    std::string text;
    // Written as a hex float where rounding is the point of the case, so the expectation does not
    // lean on the compiler's own decimal conversion.
    double value;
};

class SecondsReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SecondsReadTest, ValueIsTheNearestDouble)
{
    const ReadCase &c = GetParam();
    const std::optional<double> v = ReadSeconds(c.text, kAnything);
    // An ASSERT, because the comparison after it dereferences the optional: a refused text has to
    // end the test here.
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_SAME_DOUBLE(*v, c.value);
}

// Digits are needed on one side of the point only, so ".5" and "5." both read. The long texts
// carry more digits than a double can hold; cutting them off early would show in AboveTheTie,
// where only the tenth decimal lifts the value off the tie.
INSTANTIATE_TEST_SUITE_P(
    Decimals, SecondsReadTest,
    ::testing::Values(ReadCase{"Whole", "5", 5}, ReadCase{"Fraction", "0.5", 0.5},
                      ReadCase{"LeadingPoint", ".5", 0.5}, ReadCase{"TrailingPoint", "5.", 5},
                      ReadCase{"Zero", "0", 0}, ReadCase{"LeadingZeros", "007.250", 7.25},
                      // 0.1 lies between two doubles; the nearer is 0x1.999999999999ap-4
                      ReadCase{"OneTenth", "0.1", 0x1.999999999999ap-4},
                      // 2^53 + 1 is halfway between 2^53 and 2^53 + 2: ties to the even 2^53
                      ReadCase{"TieToEvenDown", "9007199254740993", 0x1p53},
                      // 2^53 + 3 is halfway between 2^53 + 2 and 2^53 + 4: to the even 2^53 + 4
                      ReadCase{"TieToEvenUp", "9007199254740995", 0x1.0000000000002p53},
                      // just above the tie 2^53 + 1: up to 2^53 + 2
                      ReadCase{"AboveTheTie", "9007199254740993.0000000001", 0x1.0000000000001p53},
                      // the double 0.1 written out exactly: read back as itself
                      ReadCase{"ExactDecimalOfADouble",
                               "0.1000000000000000055511151231257827021181583404541015625", 0x1.999999999999ap-4},
                      ReadCase{"ManyDigits", "1234.5678901234567890123456789", 0x1.34a4584fd0fep10}));

struct RefusedCase {
    const char *name;
    std::string text;
};

class SecondsRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SecondsRefusedTest, NoValue)
{
    EXPECT_FALSE(ReadSeconds(GetParam().text, kAnything).has_value()) << GetParam().text;
}

// NulInside is the three characters '5', NUL, '0'. The s suffix applies to both joined literals
// and keeps what follows the NUL, and the split stops the escape from taking in the next 0, since
// \00 would be a single octal escape. A reader that stopped at the NUL would accept it as 5. The
// cases with bytes above ASCII show that only ASCII digits count.
INSTANTIATE_TEST_SUITE_P(NotSeconds, SecondsRefusedTest,
                         ::testing::Values(RefusedCase{"Empty", ""}, RefusedCase{"PointAlone", "."},
                                           RefusedCase{"Negative", "-1"}, RefusedCase{"Plus", "+5"},
                                           RefusedCase{"LeadingBlank", " 5"}, RefusedCase{"TrailingBlank", "5 "},
                                           RefusedCase{"DecimalComma", "1,5"}, RefusedCase{"Exponent", "1e1"},
                                           RefusedCase{"Infinity", "inf"}, RefusedCase{"NaN", "nan"},
                                           RefusedCase{"Hexadecimal", "0x10"}, RefusedCase{"TwoPoints", "1.2.3"},
                                           RefusedCase{"Word", "soon"}, RefusedCase{"ArabicIndicFive", "\xD9\xA5"},
                                           RefusedCase{"FullwidthSix", "\xEF\xBC\x96"},
                                           RefusedCase{"NulInside", "5\0"s
                                                                    "0"},
                                           RefusedCase{"Unit", "5s"}));

struct RangeCase {
    const char *name;
    TSecondsRange range;
    std::string text;
    // Whether a value comes back at all; the value itself is not compared here.
    bool taken;
};

class SecondsRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(SecondsRangeTest, BothBoundsIncluded)
{
    const RangeCase &c = GetParam();
    EXPECT_EQ(ReadSeconds(c.text, c.range).has_value(), c.taken) << c.text;
}

// The bounds are tested on the converted double, not on the decimal text: 3600.00000000000000001
// rounds to 3600 and is taken, while 3600.001 stays above and is refused. PaceHuge is 1e400,
// beyond the largest double of about 1.8e308, and has to end as no value rather than as an error.
INSTANTIATE_TEST_SUITE_P(
    Bounds, SecondsRangeTest,
    ::testing::Values(RangeCase{"PaceNone", kPaceRange, "0", true},
                      RangeCase{"PaceLongest", kPaceRange, "3600", true},
                      RangeCase{"PaceJustOver", kPaceRange, "3600.001", false},
                      // nearer to 3600 than to the next double: it is 3600
                      RangeCase{"PaceRoundsToTheLongest", kPaceRange, "3600.00000000000000001", true},
                      RangeCase{"PaceHuge", kPaceRange, "1" + std::string(400, '0'), false},
                      RangeCase{"DurationShortest", TSecondsRange{0.01, 3600}, "0.01", true},
                      RangeCase{"DurationJustUnder", TSecondsRange{0.01, 3600}, "0.009", false},
                      RangeCase{"DurationZero", TSecondsRange{0.01, 3600}, "0", false}));

TEST(SecondsError, NamesTheRangeAndTheValue)
{
    // The third argument goes into the message as it is, so the caller brings the quotes. Bounds
    // print without padding zeros: 3600, 0.01, 2.25.
    EXPECT_EQ(SecondsError("--pace", kPaceRange, "'3601'"), "--pace wants seconds from 0 to 3600, not '3601'");
    EXPECT_EQ(SecondsError("--duration", TSecondsRange{0.01, 3600}, "'x'"),
              "--duration wants seconds from 0.01 to 3600, not 'x'");
    EXPECT_EQ(SecondsError("pace", TSecondsRange{0.5, 2.25}, "''"), "pace wants seconds from 0.5 to 2.25, not ''");
}

struct SizeCase {
    const char *name;
    int points;
    int dpi;
    // Negative, as Windows fonts take a height that measures the character rather than its cell.
    int height;
};

class FontSizeTest : public ::testing::TestWithParam<SizeCase> {};

// Both ways, rounded half away from zero.
TEST_P(FontSizeTest, PointsAndHeight)
{
    const SizeCase &c = GetParam();
    EXPECT_EQ(PointsToHeight(c.points, c.dpi), c.height);
}

// The first two rows follow the same formula, points * dpi / 72, at 96 dpi: 36 * 96 / 72 = 48 and
// 1638 * 96 / 72 = 2184.
INSTANTIATE_TEST_SUITE_P(Chooser, FontSizeTest,
                         ::testing::Values(SizeCase{"ThirtySixAtThePicture", 36, kPictureDpi, -48},
                                           SizeCase{"LargestAtThePicture", kLargestPoints, kPictureDpi, -2184},
                                           // 11 * 96 / 72 = 14.67
                                           SizeCase{"ElevenAt96", 11, 96, -15},
                                           // 3 * 84 / 72 = 3.5 exactly: away from zero
                                           SizeCase{"TieAwayFromZero", 3, 84, -4},
                                           // 5 * 100 / 72 = 6.94
                                           SizeCase{"At100", 5, 100, -7}));

TEST(FontSize, EmToPointsRoundsHalfAwayFromZero)
{
    // 14 * 72 / 96 = 10.5: up, as MulDiv
    EXPECT_EQ(HeightToPoints(-14, 96), 11);
    // The same 11 as for -14: the sign of the height does not affect the points.
    EXPECT_EQ(HeightToPoints(14, 96), 11);
    // 15 * 72 / 96 = 11.25
    EXPECT_EQ(HeightToPoints(-15, 96), 11);
    // the startup font's em, a cell of 100 in Liberation Serif: 100 * 2048 / 2268 pixels, 67.7 points
    EXPECT_EQ(EmToPoints(100.0 * 2048 / 2268, kPictureDpi), 68);
    // The em is about 13.99 pixels and must stay fractional. Rounded to 14 first, it would give 14
    // * 72 / 96 = 10.5 and so 11 points instead of 10.
    EXPECT_EQ(EmToPoints(10.49 * 96 / 72, 96), 10);
}

} // namespace
