// The ink of a pixel, the coverage level and the blend of dark red, at their
// boundaries.
#include "core/ink.h"
#include "exact.h"

#include <cmath>
#include <cstdint>

using namespace rotation;

namespace {

// One row of the ink table. The channels stand in the order blue, green, red, so a row such as {0,
// 0, 200} is a dark red and not a blue.
struct InkCase {
    const char *name;
    std::uint8_t b, g, r;
    int ink;
};

class Ink : public ::testing::TestWithParam<InkCase> {};

// The expected ink is 255 less the smallest channel: Pastel (200, 230, 255) gives 255 - 200 = 55,
// and PureRed gives the full 255 because its blue and green are 0. The three AlmostWhite rows
// lower one channel each, so leaving any channel out of the minimum fails a row.
TEST_P(Ink, IsTheDarkestChannelsDistanceFromWhite)
{
    const std::uint8_t bgr[3] = {GetParam().b, GetParam().g, GetParam().r};
    EXPECT_EQ(InkOf(bgr), GetParam().ink);
}

INSTANTIATE_TEST_SUITE_P(Table, Ink,
                         ::testing::Values(InkCase{"White", 255, 255, 255, 0}, InkCase{"Black", 0, 0, 0, 255},
                                           InkCase{"AlmostWhiteBlue", 254, 255, 255, 1},
                                           InkCase{"AlmostWhiteGreen", 255, 254, 255, 1},
                                           InkCase{"AlmostWhiteRed", 255, 255, 254, 1},
                                           InkCase{"TheCopysDarkRed", 0, 0, 200, 255},
                                           InkCase{"PureRed", 0, 0, 255, 255}, InkCase{"Grey", 128, 128, 128, 127},
                                           InkCase{"Pastel", 200, 230, 255, 55}),
                         [](const auto &row) { return std::string(row.param.name); });

struct LevelCase {
    const char *name;
    double coverage;
    // In units of 1/65536 of a pixel: 65536 is whole coverage, one more than 16 bits can hold.
    std::int32_t level;
};

class Level : public ::testing::TestWithParam<LevelCase> {};

TEST_P(Level, RoundsToNearestEvenAndHoldsToTheRange)
{
    EXPECT_EQ(CoverageLevel(GetParam().coverage), GetParam().level);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Level,
    ::testing::Values(LevelCase{"None", 0.0, 0}, LevelCase{"Whole", 1.0, 65536}, LevelCase{"Half", 0.5, 32768},
                      LevelCase{"TieDown", 0.5 / 65536, 0}, LevelCase{"TieUp", 1.5 / 65536, 2},
                      LevelCase{"AboveTie", std::nextafter(0.5 / 65536, 1.0), 1},
                      LevelCase{"HairBelowZero", -1e-18, 0}, LevelCase{"HairAboveOne", 1.0 + 1e-15, 65536},
                      LevelCase{"FarAboveOne", 3.0, 65536}, LevelCase{"FarBelowZero", -2.0, 0},
                      LevelCase{"OneInkStep", 1.0 / 255, 257}),
    [](const auto &row) { return std::string(row.param.name); });

struct BlendCase {
    const char *name;
    std::uint8_t under[3]; // blue, green, red
    std::int32_t level;
    std::uint8_t out[3];
};

class Blend : public ::testing::TestWithParam<BlendCase> {};

// Each channel moves from its old value towards (0, 0, 200) by the difference times level / 65536,
// and that share is rounded. At level 257 over white, blue moves by -255 * 257 / 65536 = -0.99998,
// so to 254, while red moves by -55 * 257 / 65536 = -0.22 and stays 255.
TEST_P(Blend, LaysDarkRedOverThePixelRoundedOnce)
{
    const BlendCase &c = GetParam();
    std::uint8_t out[3];
    BlendDarkRed(c.under, c.level, out);
    // Compared as int so that a failure prints plain numbers, since GoogleTest shows a uint8_t as
    // a character.
    EXPECT_EQ(int(out[0]), int(c.out[0]));
    EXPECT_EQ(int(out[1]), int(c.out[1]));
    EXPECT_EQ(int(out[2]), int(c.out[2]));
}

// Half over white: blue and green 255 + (-127.5 to -128), red 255 + (-27.5
// to -28); over 253: 253 + (-126.5 to -126). Ties go to the even share,
// down for one and up for the other.
INSTANTIATE_TEST_SUITE_P(
    Table, Blend,
    ::testing::Values(BlendCase{"NoneKeepsThePixel", {12, 34, 56}, 0, {12, 34, 56}},
                      BlendCase{"WholeIsDarkRed", {12, 34, 56}, 65536, {0, 0, 200}},
                      BlendCase{"WholeOverWhite", {255, 255, 255}, 65536, {0, 0, 200}},
                      BlendCase{"HalfOverWhiteTiesToEven", {255, 255, 255}, 32768, {127, 127, 227}},
                      BlendCase{"HalfOverOddTiesToEven", {253, 253, 255}, 32768, {127, 127, 227}},
                      BlendCase{"HalfOverBlack", {0, 0, 0}, 32768, {0, 0, 100}},
                      BlendCase{"SmallestLevelOverWhite", {255, 255, 255}, 1, {255, 255, 255}},
                      BlendCase{"OneInkStepOverWhite", {255, 255, 255}, 257, {254, 254, 255}},
                      BlendCase{"OverDarkRedStaysDarkRed", {0, 0, 200}, 12345, {0, 0, 200}},
                      BlendCase{"BrightRedDarkens", {0, 0, 255}, 65535, {0, 0, 200}}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
