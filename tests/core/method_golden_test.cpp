// The methods of the table on the program's picture (the stand-in host's
// block text with ink of many shades scattered over it, as the area
// methods' golden pictures), against digests of the finished picture
// recorded on the x87 back end: every back end on every processor must give
// these very bytes.
#include "areapicture.h"
#include "core/scanmethod.h"

using namespace rotation;
using namespace rotation::testing;

namespace {

struct MethodGoldenCase {
    const char *name;
    TScanMethod method;
    const char *entry;
    std::uint64_t digest;
};

class MethodGolden : public ::testing::TestWithParam<MethodGoldenCase> {};

TEST_P(MethodGolden, PictureAfterTheMethod)
{
    const MethodGoldenCase &c = GetParam();
    TDrawingSurface s;
    s.SetDrawingSize(kPictureSize, kPictureSize);
    s.Canvas.Font = StartupTextFont();
    FakeHost host(s);
    host.onDrain = [&] { ScatterInk(s, 29); };
    RunRotation(s, c.entry, host, nullptr, c.method);
    EXPECT_EQ(DigestText(RasterDigest(s.Bitmap)), DigestText(c.digest)) << "entry " << c.entry;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MethodGolden,
    ::testing::Values(MethodGoldenCase{"ShearSixty", TScanMethod::Shear, "60", 0xB230C6301BE10AF5},
                      MethodGoldenCase{"ShearMinusTen", TScanMethod::Shear, "-10", 0x15919D3413911C2E},
                      MethodGoldenCase{"ShearOddAngle", TScanMethod::Shear, "137.5", 0xDA52A4C0BE318A68},
                      MethodGoldenCase{"ShearLongFraction", TScanMethod::Shear, "33.333333333333333333",
                                       0xB3C0F9C344A03745},
                      MethodGoldenCase{"ShearHuge", TScanMethod::Shear, "1e21", 0x7CE0048F39AD404B},
                      MethodGoldenCase{"InverseSixty", TScanMethod::Inverse, "60", 0xB0EA716DC64CC797},
                      MethodGoldenCase{"InverseMinusTen", TScanMethod::Inverse, "-10", 0xBE34900FF20925F9},
                      MethodGoldenCase{"InverseOddAngle", TScanMethod::Inverse, "137.5", 0x8116D43999A8939D}),
    [](const ::testing::TestParamInfo<MethodGoldenCase> &row) { return std::string(row.param.name); });

} // namespace
