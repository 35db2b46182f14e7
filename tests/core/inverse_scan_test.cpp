// The inverse scan, against a model worked out from the picture before the
// scan with the surface's own operations.
#include "core/command.h"
#include "core/inversescan.h"
#include "exact.h"
#include "fakehost.h"

#include <set>
#include <utility>
#include <vector>

using namespace rotation;
using rotation::testing::FakeHost;

namespace {

using Pixels = std::vector<std::uint8_t>;
using PixelSet = std::set<std::pair<int, int>>;

constexpr int kSize = 500;
constexpr int kStride = 3 * kSize;

Pixels Snapshot(const TDrawingSurface &s)
{
    return Pixels(s.Bitmap.Bits(), s.Bitmap.Bits() + s.Bitmap.SizeInBytes());
}

bool NonWhite(const Pixels &p, int x, int y)
{
    const std::uint8_t *q = &p[y * kStride + 3 * x];
    return q[0] < 255 || q[1] < 255 || q[2] < 255;
}

bool DarkRed(const Pixels &p, int x, int y)
{
    const std::uint8_t *q = &p[y * kStride + 3 * x];
    return q[0] == 0 && q[1] == 0 && q[2] == 200;
}

class Painted : public TScanObserver {
public:
    void Rotating(TPoint) override { ++rotating; }
    void Plotted(TPoint t, bool inside, bool wasNonWhite) override
    {
        EXPECT_TRUE(inside);
        EXPECT_TRUE(pixels.insert({t.X, t.Y}).second) << t.X << "," << t.Y << " painted twice";
        overInk += wasNonWhite;
    }
    PixelSet pixels;
    int rotating = 0;
    int overInk = 0;
};

class Inverse : public ::testing::Test {
protected:
    void SetUp() override
    {
        s.SetDrawingSize(kSize, kSize);
        s.ClearImage(255, 255, 255);
        s.Canvas.Font = StartupTextFont();
        host.onScanStart = [this] { before = Snapshot(s); };
    }

    void Run(const std::string &text)
    {
        painted = Painted();
        RunRotation(s, text, host, &painted, TScanMethod::Inverse);
    }

    // The pixels whose point, turned back by the angle, falls on a pixel
    // that was non-white before the scan.
    PixelSet Model(double degrees)
    {
        TMatrix3 back;
        s.RotationMatrix(back, -DegreesToRadians(degrees));
        PixelSet out;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                TVector3 source;
                s.VectorTimesMatrix(TVector3{s.PixelToWorldX(x), s.PixelToWorldY(y), 0}, back, source);
                const int sx = s.WorldToPixelX(source.x);
                const int sy = s.WorldToPixelY(source.y);
                if (sx >= 0 && sx < kSize && sy >= 0 && sy < kSize && NonWhite(before, sx, sy))
                    out.insert({x, y});
            }
        return out;
    }

    // The picture is the one before the scan with exactly `red` painted.
    void ExpectPainted(const PixelSet &red)
    {
        const Pixels after = Snapshot(s);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                if (red.count({x, y})) {
                    ASSERT_TRUE(DarkRed(after, x, y)) << x << "," << y;
                } else {
                    const std::uint8_t *a = &after[y * kStride + 3 * x];
                    const std::uint8_t *b = &before[y * kStride + 3 * x];
                    ASSERT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) << x << "," << y;
                }
            }
        EXPECT_EQ(painted.pixels, red);
        EXPECT_EQ(painted.rotating, 0);
    }

    TDrawingSurface s;
    FakeHost host{s};
    Painted painted;
    Pixels before;
};

TEST_F(Inverse, SixtyPaintsEveryPixelThatTurnsBackOntoInk)
{
    Run("60");
    EXPECT_EQ(host.log, "TTPSR");
    ASSERT_EQ(host.rows.size(), 500u);
    for (int r = 0; r < 500; ++r)
        ASSERT_EQ(host.rows[r], r);
    const PixelSet red = Model(60);
    EXPECT_GT(red.size(), 1000u);
    ExpectPainted(red);
    EXPECT_EQ(painted.overInk, 0); // at 60 degrees the copy clears the text
}

// At -10 the copy falls into rows not yet scanned; the program's scan turns
// it again and again, the inverse scan reads only the picture before it.
TEST_F(Inverse, MinusTenPaintsOneCopyNotAFan)
{
    Run("-10");
    const PixelSet red = Model(-10);
    ExpectPainted(red);
    EXPECT_GT(painted.overInk, 0); // the copy overlaps the text

    const Pixels inverse = Snapshot(s);
    RunRotation(s, "-10", host);
    int forwardRed = 0;
    int inverseRed = 0;
    const Pixels forward = Snapshot(s);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            forwardRed += DarkRed(forward, x, y);
            inverseRed += DarkRed(inverse, x, y);
        }
    EXPECT_GT(forwardRed, 2 * inverseRed);
}

TEST_F(Inverse, ZeroTurnsTheTextRedInPlaceAsTheProgramDoes)
{
    for (const char *entry : {"0", "abc", "-0"}) {
        RunRotation(s, entry, host);
        const Pixels forward = Snapshot(s);
        Run(entry);
        EXPECT_EQ(Snapshot(s), forward) << entry;
    }
}

TEST_F(Inverse, CopyOutsideThePicturePaintsNothing)
{
    for (const char *entry : {"180", "-90"}) {
        Run(entry);
        EXPECT_EQ(Snapshot(s), before) << entry;
        EXPECT_TRUE(painted.pixels.empty()) << entry;
    }
}

// Sine and cosine of 2^63 radians or more are taken as 0: every pixel
// turns back onto the origin's pixel, which is white, so nothing is painted.
TEST_F(Inverse, BeyondTwoToThe63EveryPixelTurnsBackOntoTheOrigin)
{
    Run("1e21");
    EXPECT_EQ(Snapshot(s), before);
    s.PutPixelRGB(TPoint{31, 391}, 0, 0, 0); // ink on the origin's pixel
    const Pixels inked = Snapshot(s);
    TMatrix3 back;
    s.RotationMatrix(back, -DegreesToRadians(1e21));
    FakeHost plain(s);
    InverseScan(s, back, plain);
    for (std::size_t i = 0; i < inked.size(); i += 3)
        ASSERT_TRUE(s.Bitmap.Bits()[i] == 0 && s.Bitmap.Bits()[i + 1] == 0 && s.Bitmap.Bits()[i + 2] == 200)
            << "byte " << i;
}

TEST_F(Inverse, ErrorsAreThoseOfTheProgram)
{
    Run("60");
    const Pixels earlier = Snapshot(s);
    host.Reset();
    EXPECT_MATH_ERROR(Run("1e400"), MathFault::Overflow);
    EXPECT_EQ(Snapshot(s), earlier);
    EXPECT_EQ(host.log, "");

    EXPECT_MATH_ERROR(Run("1e6000"), MathFault::InvalidOperation);
    EXPECT_EQ(host.log, "TTP");
    EXPECT_TRUE(painted.pixels.empty());
}

TEST(InverseScanAlone, EmptyPictureScansNothing)
{
    TDrawingSurface s;
    FakeHost host(s);
    TMatrix3 M;
    s.RotationMatrix(M, -1.0);
    InverseScan(s, M, host);
    EXPECT_TRUE(host.rows.empty());
}

} // namespace
