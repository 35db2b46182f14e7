// The bilinear scan against a plain model of it in doubles, against its own
// explanation pixel by pixel, at 0 degrees against the start picture's ink,
// and row range by row range.
#include "areapicture.h"
#include "core/bilinearscan.h"
#include "exact.h"

#include <cmath>
#include <utility>

using namespace rotation;
using namespace rotation::testing;

namespace {

// A picture whose world window has short binary fractions (50 pixels a unit,
// the origin at pixel (10, 125)), with the block text and ink of many shades.
constexpr int kWidth = 160;
constexpr int kHeight = 140;

class Bilinear : public ::testing::Test {
protected:
    void Prepare(const std::string &entry, unsigned every = 7)
    {
        M = PrepareAreaPicture(s, kWidth, kHeight, entry, every, TScanMethod::Inverse);
        before = s.Bitmap;
    }

    // The coverage worked out plainly in doubles from the surface's own
    // turn-back: world point, matrix, pixel coordinates, four sources.
    double ModelCoverage(int x, int y) const
    {
        TVector3 turned;
        s.VectorTimesMatrix(TVector3{s.PixelToWorldX(x), s.PixelToWorldY(y), 0}, M, turned);
        const double px = s.ScaleX * turned.x + s.ShiftX;
        const double py = s.ShiftY - s.ScaleY * turned.y;
        const double x0 = std::floor(px);
        const double y0 = std::floor(py);
        double sum = 0;
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                const double sx = x0 + i;
                const double sy = y0 + j;
                if (sx < 0 || sy < 0 || sx >= kWidth || sy >= kHeight)
                    continue;
                const double wx = i ? px - x0 : 1 - (px - x0);
                const double wy = j ? py - y0 : 1 - (py - y0);
                sum += wx * wy * InkOf(PixelAt(before, int(sx), int(sy)));
            }
        return sum / 255;
    }

    TDrawingSurface s;
    TMatrix3 M;
    TRaster before;
};

TEST_F(Bilinear, PaintsEveryPixelAsThePlainModelAndItsExplanationSay)
{
    // Dense ink, and sparse ink, where the scan passes over most pixels
    // without working their points out exactly.
    for (const unsigned every : {7u, 97u})
        for (const char *entry : {"60", "-10", "137.5", "33.3", "-123.456789"}) {
            Prepare(entry, every);
            const TBilinearPass pass(s, before, M);
            pass.PaintRows(s, before, 0, kHeight); // with the table of where ink is near
            const std::vector<double> coverage = pass.Coverage(s, before);
            int painted = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const TBilinearPixel e = ExplainBilinearPixel(s, before, M, TPoint{x, y});
                    ASSERT_TRUE(BlendedBy(s.Bitmap, before, x, y, e.Level)) << entry;
                    ASSERT_SAME_DOUBLE(coverage[static_cast<std::size_t>(y * kWidth + x)],
                                       StoreDouble(e.Coverage));
                    const double model = ModelCoverage(x, y);
                    if (e.Level != 0)
                        ASSERT_NEAR(double(RoundToDouble(e.Coverage)), model, 1e-12)
                            << entry << " " << x << "," << y;
                    else
                        ASSERT_LT(model, 0.5 / kCoverageLevels + 1e-12) << entry << " " << x << "," << y;
                    painted += e.Level != 0;
                }
            EXPECT_GT(painted, every == 7 ? 300 : 10) << entry; // the copy, partly outside at some angles
        }
}

TEST_F(Bilinear, ExplainsTheFourSourcesAroundTheTurnedBackPoint)
{
    Prepare("60");
    for (const TPoint p : {TPoint{0, 0}, TPoint{80, 60}, TPoint{159, 119}, TPoint{37, 101}}) {
        const TBilinearPixel e = ExplainBilinearPixel(s, before, M, p);
        const double px = double(RoundToDouble(e.PixelX));
        const double py = double(RoundToDouble(e.PixelY));
        EXPECT_EQ(e.Source[0][0].X, int(std::floor(px)));
        EXPECT_EQ(e.Source[0][0].Y, int(std::floor(py)));
        EXPECT_EQ(e.Source[1][1].X, e.Source[0][0].X + 1);
        EXPECT_EQ(e.Source[1][1].Y, e.Source[0][0].Y + 1);
        double weights = 0;
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                weights += double(RoundToDouble(e.Weight[j][i]));
        EXPECT_NEAR(weights, 1.0, 1e-15);
        EXPECT_NEAR(double(RoundToDouble(e.Weight[0][1])), (px - std::floor(px)) * (1 - (py - std::floor(py))),
                    1e-12);
    }
}

// At 0 degrees every pixel turns back onto itself: the picture is the start
// picture with each pixel laid over by its own ink.
TEST_F(Bilinear, AtZeroPaintsEachPixelByItsOwnInk)
{
    for (const char *entry : {"0", "-0", "abc", "360"}) {
        Prepare(entry);
        BilinearRows(s, before, M, 0, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Extended share = Div(InkOf(PixelAt(before, x, y)), 255);
                ASSERT_TRUE(BlendedBy(s.Bitmap, before, x, y, CoverageLevel(share))) << entry;
            }
    }
}

TEST_F(Bilinear, RowRangesInAnyOrderMakeTheWholeScan)
{
    Prepare("-10");
    TDrawingSurface whole = s;
    FakeHost host(whole);
    BilinearScan(whole, M, host);
    ASSERT_EQ(host.rows.size(), std::size_t(kHeight));
    for (int r = 0; r < kHeight; ++r)
        ASSERT_EQ(host.rows[r], r);
    TDrawingSurface apart = s;
    BilinearRows(apart, before, M, 80, kHeight);
    BilinearRows(apart, before, M, 0, 33);
    BilinearRows(apart, before, M, 33, 80);
    EXPECT_EQ(RasterDigest(apart.Bitmap), RasterDigest(whole.Bitmap));
    const TBilinearPass pass(s, before, M);
    for (int row = kHeight - 1; row >= 0; --row)
        pass.PaintRows(s, before, row, row + 1);
    EXPECT_EQ(RasterDigest(s.Bitmap), RasterDigest(whole.Bitmap));
}

// From 2^63 radians on sine and cosine are 0: every pixel turns back onto
// the world origin, at pixel (10, 125), and takes the same coverage.
TEST_F(Bilinear, BeyondTwoToThe63EveryPixelTurnsBackOntoTheOrigin)
{
    Prepare("1e21");
    const TBilinearPixel origin = ExplainBilinearPixel(s, before, M, TPoint{0, 0});
    EXPECT_EQ(origin.Source[0][0].X, 10);
    EXPECT_EQ(origin.Source[0][0].Y, 125);
    BilinearRows(s, before, M, 0, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_TRUE(BlendedBy(s.Bitmap, before, x, y, origin.Level));
}

// Any world window, pixels far from square included: the scan, which
// passes over the pixels far from ink, paints what its explanation says.
TEST(BilinearAlone, PaintsAsItsExplanationSaysOnAnyWindow)
{
    TDrawingSurface s;
    s.SetDrawingSize(90, 70);
    s.ClearImage(255, 255, 255);
    s.SetWorldWindow(-1, 2, -0.5, 0.3);
    ScatterInk(s, 11);
    const TRaster before = s.Bitmap;
    for (const double degrees : {-33.0, 71.0, 180.0}) {
        s.Bitmap = before;
        TMatrix3 M;
        s.RotationMatrix(M, -DegreesToRadians(degrees));
        TBilinearPass(s, before, M).PaintRows(s, before, 0, 70);
        int painted = 0;
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 90; ++x) {
                const TBilinearPixel e = ExplainBilinearPixel(s, before, M, TPoint{x, y});
                ASSERT_TRUE(BlendedBy(s.Bitmap, before, x, y, e.Level)) << degrees;
                painted += e.Level != 0;
            }
        EXPECT_GT(painted, 100) << degrees;
    }
}

// Pictures of a row or a column or a few pixels: the table of where ink is
// near has its edges everywhere.
TEST(BilinearAlone, TinyPicturesPaintAsTheirExplanationSays)
{
    for (const auto &size : {std::pair{1, 1}, std::pair{2, 3}, std::pair{5, 1}, std::pair{1, 4}}) {
        TDrawingSurface s;
        s.SetDrawingSize(size.first, size.second);
        s.ClearImage(0, 0, 0);
        s.SetWorldWindow(-1, 1, -1, 1);
        const TRaster before = s.Bitmap;
        TMatrix3 M;
        s.RotationMatrix(M, -DegreesToRadians(30));
        TBilinearPass(s, before, M).PaintRows(s, before, 0, size.second);
        for (int y = 0; y < size.second; ++y)
            for (int x = 0; x < size.first; ++x)
                ASSERT_TRUE(
                    BlendedBy(s.Bitmap, before, x, y, ExplainBilinearPixel(s, before, M, TPoint{x, y}).Level))
                    << size.first << "x" << size.second;
    }
}

TEST(BilinearAlone, EmptyPictureScansNothing)
{
    TDrawingSurface s;
    FakeHost host(s);
    TMatrix3 M;
    s.RotationMatrix(M, -1.0);
    BilinearScan(s, M, host);
    EXPECT_TRUE(host.rows.empty());
}

} // namespace
