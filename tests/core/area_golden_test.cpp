// The area methods on the program's picture for a few angles, against
// digests of the finished picture recorded on the x87 back end: every back
// end on every processor must give these very bytes.
#include "areapicture.h"
#include "core/bilinearscan.h"
#include "core/exactscan.h"
#include "exact.h"

using namespace rotation;
using namespace rotation::testing;

namespace {

struct AreaGoldenCase {
    const char *name;
    const char *entry;
    bool exact;
    std::uint64_t digest;
};

class AreaGolden : public ::testing::TestWithParam<AreaGoldenCase> {};

// The program's 500 x 500 picture with the stand-in host's block text and
// ink of many shades on one pixel in 29, as the command's golden pictures.
// At 90 degrees the turn moves the grid, and both methods give one picture.
TEST_P(AreaGolden, PictureAfterTheMethod)
{
    const AreaGoldenCase &c = GetParam();
    TDrawingSurface s;
    const TMatrix3 M = PrepareAreaPicture(s, kPictureSize, kPictureSize, c.entry, 29,
                                          c.exact ? TScanMethod::Forward : TScanMethod::Inverse);
    NullHost host;
    if (c.exact)
        ExactScan(s, M, host);
    else
        BilinearScan(s, M, host);
    EXPECT_EQ(DigestText(RasterDigest(s.Bitmap)), DigestText(c.digest)) << "entry " << c.entry;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AreaGolden,
    ::testing::Values(AreaGoldenCase{"BilinearSixty", "60", false, 0xA64D7E396D8589F8},
                      AreaGoldenCase{"BilinearMinusTen", "-10", false, 0x69B98821AF8ADEC1},
                      AreaGoldenCase{"BilinearOddAngle", "137.5", false, 0xB53595F78FC38273},
                      AreaGoldenCase{"BilinearLongFraction", "33.333333333333333333", false, 0xBFAA8DD6E35DEB1A},
                      AreaGoldenCase{"BilinearNinety", "90", false, 0xFD910545D6E9A585},
                      AreaGoldenCase{"BilinearTwoToThe63Radians", "1e21", false, 0x0895573EB00E838F},
                      AreaGoldenCase{"ExactSixty", "60", true, 0x97AEA1E9242FB829},
                      AreaGoldenCase{"ExactMinusTen", "-10", true, 0x2DF5845BC9C982DC},
                      AreaGoldenCase{"ExactOddAngle", "137.5", true, 0xBB4F4895CA4EF0AA},
                      AreaGoldenCase{"ExactLongFraction", "33.333333333333333333", true, 0x7E0B2CC957BA3EC8},
                      AreaGoldenCase{"ExactNinety", "90", true, 0xFD910545D6E9A585},
                      AreaGoldenCase{"ExactManyTurns", "12345.6789", true, 0x14A7D41F6370A75D}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
