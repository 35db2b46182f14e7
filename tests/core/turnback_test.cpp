// The turn-back of whole pictures (turnback.h) against the plain one of the
// explanation, CoveredByTheRotation, pixel by pixel: the same answer for
// every pixel of each picture, window and matrix below, on either
// arithmetic, faults included.
#include "core/explanation.h"
#include "core/turnback.h"
#include "plainscan.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace rotation;

namespace {

using rotation::testing::ProgramPicture;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TMatrix3 Back(double degrees)
{
    return TurnBackMatrix(TDrawingSurface{}, DegreesToRadians(degrees));
}

// Scattered ink over a window centred on the picture.
TDrawingSurface Scattered(int w, int h, unsigned seed)
{
    TDrawingSurface s;
    s.SetDrawingSize(w, h);
    s.ClearImage(255, 255, 255);
    s.SetWorldWindow(-w / 100.0, w / 100.0, -h / 100.0, h / 100.0);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rng() % 3 == 0)
                s.PutPixelRGB(TPoint{x, y}, 0, static_cast<std::uint8_t>(rng()), 0);
    return s;
}

struct TurnBackCase {
    const char *name;
    std::function<TDrawingSurface()> picture;
    std::function<TMatrix3()> back;
    bool covers = true; // some pixel is covered
};

const std::vector<TurnBackCase> &Cases()
{
    static const TDrawingSurface program = ProgramPicture();
    const auto with = [](std::function<void(TDrawingSurface &)> change) {
        return [change] {
            TDrawingSurface s = Scattered(37, 23, 1);
            change(s);
            return s;
        };
    };
    static const std::vector<TurnBackCase> cases = {
        {"ProgramTextAtSixty", [] { return program; }, [] { return Back(60); }},
        {"ProgramTextAtMinusTen", [] { return program; }, [] { return Back(-10); }},
        // sine and cosine taken as 0: every pixel turns back onto the
        // origin's, which is white
        {"ProgramTextBeyondTwoToThe63", [] { return program; }, [] { return Back(1e21); }, false},
        {"ScatteredAtAnOddAngle", [] { return Scattered(64, 48, 2); }, [] { return Back(137.5); }},
        {"PaddedRowsAtNinety", [] { return Scattered(37, 23, 3); }, [] { return Back(90); }},
        {"TinyMatrixUnderflowsToNegativeZero", [] { return Scattered(37, 23, 4); },
         [] {
             TMatrix3 M;
             for (int i = 0; i < 2; ++i)
                 for (int k = 0; k < 3; ++k)
                     M[i][k] = -std::numeric_limits<double>::denorm_min();
             M[2][0] = -1; // 0 * -1 is -0: the last step keeps -0
             M[2][2] = 1;
             return M;
         }},
        // world x from -1.85 to 1.85; x * DBL_MAX overflows from x = 1
        // on, past column 28, where the ink is not covered
        {"ZSumOverflowsRightOfTheCentre",
         [] {
             TDrawingSurface s = Scattered(37, 23, 5);
             s.ScaleX = 10;
             return s;
         },
         [] {
             TMatrix3 M = Back(0);
             M[0][2] = DBL_MAX;
             return M;
         }},
        {"NaNInTheMatrix", [] { return Scattered(37, 23, 6); },
         [] {
             TMatrix3 M = Back(30);
             M[1][1] = kNaN;
             return M;
         },
         false},
        {"InfiniteShift", with([](TDrawingSurface &s) { s.ShiftX = kInf; }), [] { return Back(30); }, false},
        {"ZeroXScaleDividesByZero", with([](TDrawingSurface &s) { s.ScaleX = 0; }), [] { return Back(30); },
         false},
        {"ZeroYScaleDividesByZero", with([](TDrawingSurface &s) { s.ScaleY = 0; }), [] { return Back(30); },
         false},
        {"TinyXScaleOverflowsPastColumnZero", with([](TDrawingSurface &s) {
             s.ScaleX = 1e-320;
             s.ShiftX = 0;
         }),
         [] { return Back(0); }},
        // a pixel's row 1e12 times the world's: only column 18, at world
        // x 0, turns back inside the int32 range
        {"HugeYScaleLeavesTheInt32Range", with([](TDrawingSurface &s) {
             s.ScaleY = 1e12;
             s.ShiftY = 10;
             s.ShiftX = 18;
         }),
         [] { return Back(60); }},
        // a window of whole pixels shifted by a quarter: turned by a half
        // turn, every point falls next to the edge between two pixels
        {"HalfTurnOntoTheEdgesOfPixels", with([](TDrawingSurface &s) {
             s.ScaleX = s.ScaleY = 1;
             s.ShiftX = s.ShiftY = 0.25;
         }),
         [] { return Back(180); }},
        {"ProgramTextInPlace", [] { return program; }, [] { return Back(0); }},
        {"RasterNarrowerThanTheImage", with([](TDrawingSurface &s) {
             const TDrawingSurface narrow = Scattered(30, 20, 7);
             s.Bitmap = narrow.Bitmap;
         }),
         [] { return Back(20); }},
    };
    return cases;
}

class TurnBack : public ::testing::TestWithParam<TurnBackCase> {};

TEST_P(TurnBack, CoversWhatThePlainTurnBackCovers)
{
    const TurnBackCase &c = GetParam();
    const TDrawingSurface s = c.picture();
    const TMatrix3 back = c.back();
    const TRaster &before = s.Bitmap;
    const int w = s.ImageWidth();
    const int h = s.ImageHeight();
    TTurnBackCoverage fast(s, back, before);
    long covered = 0;
    // Row by row, as the holes are counted, one pixel beyond each edge too;
    // nothing covered outside the columns said to be worth a look.
    for (int y = -1; y <= h; ++y) {
        const TTurnBackCoverage::TColumnSpan span = fast.ColumnsThatMayCover(y);
        for (int x = -1; x <= w; ++x) {
            const bool want = CoveredByTheRotation(s, back, before, TPoint{x, y});
            ASSERT_EQ(fast.Covers(TPoint{x, y}), want) << "(" << x << ", " << y << ")";
            if (x >= 0 && x < w && (x < span.First || x >= span.End)) {
                ASSERT_FALSE(want) << "(" << x << ", " << y << ") outside " << span.First << " .. " << span.End;
            }
            covered += want;
        }
    }
    EXPECT_EQ(covered > 0, c.covers);
    // And in no order at all, where the row changes at every pixel.
    std::mt19937 rng(11);
    for (int i = 0; i < 500; ++i) {
        const TPoint p{static_cast<int>(rng() % static_cast<unsigned>(w)),
                       static_cast<int>(rng() % static_cast<unsigned>(h))};
        ASSERT_EQ(fast.Covers(p), CoveredByTheRotation(s, back, before, p)) << "(" << p.X << ", " << p.Y << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TurnBack, ::testing::ValuesIn(Cases()),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
