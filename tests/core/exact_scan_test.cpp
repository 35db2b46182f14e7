// The exact rotation against an independent clipping model and a
// supersampled one, written plainly in doubles; its equality with the
// bilinear scan where a turn is a move of the grid; its row ranges and its
// errors, the same as those of the program's scan.
#include "areapicture.h"
#include "core/bilinearscan.h"
#include "core/exactscan.h"
#include "exact.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace rotation;
using namespace rotation::testing;

namespace {

struct Point {
    double x, y;
};
using Polygon = std::vector<Point>;

// Sutherland-Hodgman: the part of `p` where inside(point) holds, the crossing
// of an edge at the parameter `cross` gives.
Polygon ClipPlane(const Polygon &p, const std::function<double(Point)> &side)
{
    Polygon out;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Point a = p[i];
        const Point b = p[(i + 1) % p.size()];
        const double da = side(a);
        const double db = side(b);
        if (da >= 0)
            out.push_back(a);
        if ((da >= 0) != (db >= 0)) {
            const double t = da / (da - db);
            out.push_back(Point{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        }
    }
    return out;
}

double ShoelaceArea(const Polygon &p)
{
    double twice = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Point a = p[i];
        const Point b = p[(i + 1) % p.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

// The area of `square` over the pixel (tx, ty), clipped by its four sides.
double AreaOver(const Polygon &square, int tx, int ty)
{
    Polygon p = square;
    p = ClipPlane(p, [tx](Point q) { return q.x - (tx - 0.5); });
    p = ClipPlane(p, [tx](Point q) { return (tx + 0.5) - q.x; });
    p = ClipPlane(p, [ty](Point q) { return q.y - (ty - 0.5); });
    p = ClipPlane(p, [ty](Point q) { return (ty + 0.5) - q.y; });
    return p.size() < 3 ? 0 : ShoelaceArea(p);
}

class Exact : public ::testing::Test {
protected:
    void Prepare(int W, int H, const std::string &entry, unsigned every = 5)
    {
        M = PrepareAreaPicture(s, W, H, entry, every, TScanMethod::Forward);
        before = s.Bitmap;
    }

    // A pixel point through the world window and the matrix, in doubles;
    // with `back`, through its transpose, which turns a rotation back.
    Point Rotated(Point p, bool back = false) const
    {
        const double wx = (p.x - s.ShiftX) / s.ScaleX;
        const double wy = (s.ShiftY - p.y) / s.ScaleY;
        const double rx = wx * M[0][0] + wy * (back ? M[0][1] : M[1][0]);
        const double ry = wx * (back ? M[1][0] : M[0][1]) + wy * M[1][1];
        return Point{s.ScaleX * rx + s.ShiftX, s.ShiftY - s.ScaleY * ry};
    }

    Polygon RotatedSquare(int x, int y) const
    {
        return Polygon{Rotated({x - 0.5, y - 0.5}), Rotated({x + 0.5, y - 0.5}), Rotated({x + 0.5, y + 0.5}),
                       Rotated({x - 0.5, y + 0.5})};
    }

    // Every source against every pixel of the picture.
    std::vector<double> ClippingModel() const
    {
        const int W = before.Width();
        const int H = before.Height();
        std::vector<double> cover(static_cast<std::size_t>(W * H), 0.0);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int ink = InkOf(PixelAt(before, x, y));
                if (ink == 0)
                    continue;
                const Polygon square = RotatedSquare(x, y);
                for (int ty = 0; ty < H; ++ty)
                    for (int tx = 0; tx < W; ++tx)
                        cover[static_cast<std::size_t>(ty * W + tx)] += ink / 255.0 * AreaOver(square, tx, ty);
            }
        return cover;
    }

    // n x n points in each pixel, each taking the ink of the source pixel
    // its turned-back point falls in.
    double Sampled(int tx, int ty, int n) const
    {
        double sum = 0;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const Point q = Rotated({tx - 0.5 + (i + 0.5) / n, ty - 0.5 + (j + 0.5) / n}, true);
                const double sx = std::floor(q.x + 0.5);
                const double sy = std::floor(q.y + 0.5);
                if (sx >= 0 && sy >= 0 && sx < before.Width() && sy < before.Height())
                    sum += InkOf(PixelAt(before, int(sx), int(sy))) / 255.0;
            }
        return sum / (n * n);
    }

    TDrawingSurface s;
    TMatrix3 M;
    TRaster before;
};

TEST_F(Exact, CoverageIsTheClippedAreasOfTheRotatedSquares)
{
    for (const char *entry : {"60", "-10", "137.5", "45", "0.001", "-123.456789"}) {
        Prepare(40, 36, entry);
        const TExactCoverage got = ExactCoverage(s, before, M);
        const std::vector<double> want = ClippingModel();
        ASSERT_EQ(got.Width, 40);
        ASSERT_EQ(got.Height, 36);
        double total = 0;
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 40; ++x) {
                ASSERT_NEAR(got.At(x, y), want[static_cast<std::size_t>(y * 40 + x)], 1e-12)
                    << entry << " " << x << "," << y;
                total += got.At(x, y);
            }
        EXPECT_GT(total, 5.0) << entry; // the copy, partly outside at some angles
    }
}

TEST_F(Exact, CoverageIsWithinTheSamplingErrorOfSupersampling)
{
    constexpr int n = 48;
    for (const char *entry : {"60", "-10", "22.5"}) {
        Prepare(40, 36, entry);
        const TExactCoverage got = ExactCoverage(s, before, M);
        double worst = 0;
        double mean = 0;
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 40; ++x) {
                const double d = std::fabs(got.At(x, y) - Sampled(x, y, n));
                worst = std::max(worst, d);
                mean += d / (40 * 36);
            }
        // A point sample is wrong only within half a sample of an edge of
        // a rotated square: at most four edges a pixel, each under sqrt 2
        // long, so under 4 * sqrt 2 / n of the pixel; on average far less.
        EXPECT_LT(worst, 4 * std::sqrt(2.0) / n) << entry;
        EXPECT_LT(mean, 0.5 / n) << entry;
    }
}

// Pixels far from square (30 pixels a unit across, 87.5 down): the
// squares become parallelograms, and the model follows them.
TEST_F(Exact, CoverageIsTheClippedAreasOnAnyWindow)
{
    s.SetDrawingSize(30, 28);
    s.ClearImage(255, 255, 255);
    s.SetWorldWindow(-0.4, 0.6, -0.2, 0.12);
    ScatterInk(s, 4);
    before = s.Bitmap;
    for (const double degrees : {-33.0, 71.0}) {
        s.RotationMatrix(M, DegreesToRadians(degrees));
        const TExactCoverage got = ExactCoverage(s, before, M);
        const std::vector<double> want = ClippingModel();
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_NEAR(got.At(x, y), want[static_cast<std::size_t>(y * 30 + x)], 1e-12)
                    << degrees << " " << x << "," << y;
    }
}

// Ink is neither made nor lost: with every square inside the picture, the
// coverages add up to the inks.
TEST_F(Exact, CoverageAddsUpToTheInkWhereEverySquareLandsInside)
{
    s.SetDrawingSize(60, 60);
    s.ClearImage(255, 255, 255);
    s.SetWorldWindow(-1, 1, -1, 1);
    double ink = 0;
    for (int y = 25; y < 35; ++y)
        for (int x = 22; x < 37; ++x) {
            const std::uint8_t v = static_cast<std::uint8_t>((x * 37 + y * 11) % 256);
            s.PutPixelRGB(TPoint{x, y}, v, 255, 128);
            ink += InkOf(PixelAt(s.Bitmap, x, y)) / 255.0;
        }
    before = s.Bitmap;
    for (const double degrees : {60.0, -10.0, 33.3, 1e-9}) {
        s.RotationMatrix(M, DegreesToRadians(degrees));
        const TExactCoverage got = ExactCoverage(s, before, M);
        double total = 0;
        for (const double c : got.Ink)
            total += c;
        EXPECT_NEAR(total, ink, 1e-12) << degrees;
    }
}

TEST_F(Exact, ExplainsThePixelByTheSharesThatMakeItsCoverage)
{
    Prepare(40, 36, "60");
    const TExactCoverage coverage = ExactCoverage(s, before, M);
    int explained = 0;
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 40; ++x) {
            const TExactPixel e = ExplainExactPixel(s, before, M, TPoint{x, y});
            ASSERT_SAME_DOUBLE(e.Coverage, coverage.At(x, y));
            EXPECT_EQ(e.Level, CoverageLevel(coverage.At(x, y)));
            for (const TExactShare &share : e.Shares) {
                EXPECT_EQ(share.Ink, InkOf(PixelAt(before, share.Source.X, share.Source.Y)));
                EXPECT_NEAR(double(RoundToDouble(share.Area)),
                            AreaOver(RotatedSquare(share.Source.X, share.Source.Y), x, y), 1e-12);
            }
            explained += !e.Shares.empty();
        }
    EXPECT_GT(explained, 100);
}

TEST_F(Exact, PaintsEveryPixelByItsCoverageRowRangesInAnyOrder)
{
    Prepare(120, 100, "-10");
    const TExactCoverage coverage = ExactCoverage(s, before, M);
    TDrawingSurface whole = s;
    FakeHost host(whole);
    ExactScan(whole, M, host);
    ASSERT_EQ(host.rows.size(), 100u);
    for (int r = 0; r < 100; ++r)
        ASSERT_EQ(host.rows[r], r);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_TRUE(BlendedBy(whole.Bitmap, before, x, y, CoverageLevel(coverage.At(x, y))));
    ExactRows(s, before, coverage, 70, 100);
    ExactRows(s, before, coverage, 0, 70);
    EXPECT_EQ(RasterDigest(s.Bitmap), RasterDigest(whole.Bitmap));
}

// From 2^63 radians sine and cosine are 0: every square shrinks to the
// origin's point and covers nothing.
TEST_F(Exact, BeyondTwoToThe63NothingIsCovered)
{
    Prepare(120, 100, "1e21");
    FakeHost host(s);
    ExactScan(s, M, host);
    EXPECT_EQ(RasterDigest(s.Bitmap), RasterDigest(before));
}

// Where the turn moves the grid as a whole (by a fraction of a pixel here:
// the world origin is near pixel (18.75, 234.375)), the rotated squares lie on
// the grid's axes and the area a square shares with a pixel is the product
// of the bilinear weights of its offsets: both methods paint alike.
TEST(AreaMethods, BilinearAndExactAgreeWhereTheTurnMovesTheGrid)
{
    for (const char *entry : {"0", "90", "180", "-90", "270", "-180", "360"}) {
        TDrawingSurface exact;
        const TMatrix3 forward = PrepareAreaPicture(exact, 300, 250, entry, 3, TScanMethod::Forward);
        TDrawingSurface bilinear;
        const TMatrix3 inverse = PrepareAreaPicture(bilinear, 300, 250, entry, 3, TScanMethod::Inverse);
        ASSERT_EQ(RasterDigest(exact.Bitmap), RasterDigest(bilinear.Bitmap));
        const TRaster before = exact.Bitmap;
        FakeHost host(exact);
        ExactScan(exact, forward, host);
        BilinearRows(bilinear, before, inverse, 0, 250);
        EXPECT_NE(RasterDigest(exact.Bitmap), RasterDigest(before)) << entry;
        int differ = 0;
        for (int y = 0; y < 250; ++y)
            for (int x = 0; x < 300; ++x)
                differ += !std::equal(PixelAt(exact.Bitmap, x, y), PixelAt(exact.Bitmap, x, y) + 3,
                                      PixelAt(bilinear.Bitmap, x, y));
        EXPECT_EQ(differ, 0) << entry;
    }
}

// The command up to its scan, then a method: `exact` under the matrix of the
// angle, `bilinear` under that of the negated angle.
void RunArea(TDrawingSurface &s, const std::string &entry, FakeHost &host, bool exact)
{
    const TMatrix3 M = PrepareRotation(s, entry, host, exact ? TScanMethod::Forward : TScanMethod::Inverse);
    host.ScanStarting(M);
    if (exact)
        ExactScan(s, M, host);
    else
        BilinearScan(s, M, host);
}

TEST(AreaMethods, ErrorsAreThoseOfTheProgramsScan)
{
    for (const bool exact : {false, true}) {
        TDrawingSurface s;
        s.SetDrawingSize(100, 100);
        s.Canvas.Font = StartupTextFont();
        FakeHost host(s);
        RunArea(s, "60", host, exact);
        const std::uint64_t earlier = RasterDigest(s.Bitmap);
        host.Reset();
        EXPECT_MATH_ERROR(RunArea(s, "1e400", host, exact), MathFault::Overflow);
        EXPECT_EQ(RasterDigest(s.Bitmap), earlier);
        EXPECT_EQ(host.log, "");
        EXPECT_MATH_ERROR(RunArea(s, "1e6000", host, exact), MathFault::InvalidOperation);
        EXPECT_EQ(host.log, "TTP");
        EXPECT_TRUE(host.rows.empty());
    }
}

} // namespace
