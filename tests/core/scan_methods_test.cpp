// The scan methods of the table: what every method shares (the errors, the
// parts of rows), the shears' one-to-one map of the pixel grid and their
// exact round trip, and the inverse scan's fast turn-back against the
// checked calls it stands for.
#include "core/command.h"
#include "core/ink.h"
#include "core/inversescan.h"
#include "core/methodexplanation.h"
#include "core/scanmethod.h"
#include "core/shearscan.h"
#include "exact.h"
#include "fakehost.h"
#include "whitesurface.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace rotation;
using rotation::testing::Bytes;
using rotation::testing::FakeHost;
using rotation::testing::NullHost;
using rotation::testing::WhiteSurface;

namespace {

constexpr int kSize = 500;

std::string Outcome(TDrawingSurface &s, const char *entry, TScanMethod method, FakeHost &host)
{
    try {
        RunRotation(s, entry, host, nullptr, method);
        return "done";
    } catch (const EMathError &e) {
        ResetFloatingPointState();
        return e.what();
    }
}

class EveryMethod : public ::testing::TestWithParam<TMethod> {};

// The angle is read, and its matrix built, by the command for every method:
// an entry beyond the double range fails before the picture is touched, an
// infinite one once the text is written, as in the program's scan.
TEST_P(EveryMethod, FailsAtTheProgramsStepsWithItsMessages)
{
    struct Row {
        const char *entry;
        const char *message;
        const char *log;
    };
    for (const Row &row : {Row{"1e400", kOverflowMessage, ""}, Row{"1e6000", kInvalidOpMessage, "TTP"}}) {
        TDrawingSurface s = WhiteSurface(kSize);
        FakeHost host(s);
        const auto untouched = Bytes(s.Bitmap);
        EXPECT_EQ(Outcome(s, row.entry, GetParam().Id, host), row.message) << row.entry;
        EXPECT_EQ(host.log, row.log) << row.entry;
        EXPECT_TRUE(host.rows.empty()) << row.entry;
        if (*row.log == '\0') {
            EXPECT_EQ(Bytes(s.Bitmap), untouched) << row.entry;
        }
    }
}

// Parts of rows of any size, in order, leave the picture one whole scan
// leaves, and the host hears every row once, in order.
TEST_P(EveryMethod, PartsOfRowsAddUpToTheWholeScan)
{
    for (const char *entry : {"60", "-10", "135"}) {
        TDrawingSurface whole = WhiteSurface(kSize);
        FakeHost wholeHost(whole);
        RunRotation(whole, entry, wholeHost, nullptr, GetParam().Id);
        for (int part : {1, 7, 64, kSize}) {
            TDrawingSurface parts = WhiteSurface(kSize);
            FakeHost partsHost(parts);
            TScanPlan plan = PrepareScan(parts, entry, partsHost, GetParam().Id);
            for (int first = 0; first < kSize; first += part)
                ScanPlanRows(parts, plan, first, std::min(kSize, first + part), partsHost);
            EXPECT_EQ(Bytes(parts.Bitmap), Bytes(whole.Bitmap)) << entry << " in parts of " << part;
            ASSERT_EQ(partsHost.rows.size(), static_cast<std::size_t>(kSize));
            for (int r = 0; r < kSize; ++r)
                ASSERT_EQ(partsHost.rows[static_cast<std::size_t>(r)], r);
        }
    }
}

// A start picture takes the text's place at the same step: the text is not
// written, the messages get through first, and the scan reads the picture.
TEST_P(EveryMethod, AStartPictureTakesTheTextsPlace)
{
    TDrawingSurface s = WhiteSurface(kSize);
    TRaster start;
    start.SetSize(kSize, kSize);
    std::memset(start.Bits(), 255, start.SizeInBytes());
    for (int y = 380; y < 400; ++y)
        for (int x = 100; x < 140; ++x)
            std::memset(start.ScanLine(y) + 3 * x, 0, 3);
    FakeHost host(s);
    std::vector<std::uint8_t> seen;
    host.onScanStart = [&] { seen = Bytes(s.Bitmap); };
    RunRotation(s, "30", host, nullptr, GetParam().Id, &start);
    EXPECT_EQ(host.log, "PSR");
    EXPECT_EQ(seen, std::vector<std::uint8_t>(start.Bits(), start.Bits() + start.SizeInBytes()));
    EXPECT_NE(Bytes(s.Bitmap), seen); // something was painted
}

// The explanation works the pixel out again, apart from the scan: what it
// says decided the pixel is what the scan painted there.
TEST_P(EveryMethod, ExplanationAgreesWithThePicture)
{
    if (GetParam().HasHistory)
        return; // explained by its history (scan_history_test)
    for (const char *entry : {"60", "-10"}) {
        TDrawingSurface s = WhiteSurface(kSize);
        FakeHost host(s);
        TRaster before;
        host.onScanStart = [&] { before = s.Bitmap; };
        RunRotation(s, entry, host, nullptr, GetParam().Id);
        TRotationAngle angle;
        angle.Degrees = std::atof(entry);
        angle.Radians = DegreesToRadians(angle.Degrees);
        const TScanPlan plan = PlanFor(s, before, GetParam().Id, angle);
        // The exact method's explanation visits every source for a pixel.
        const int step = GetParam().Id == TScanMethod::Exact ? 29 : 5;
        for (int y = 0; y < kSize; y += step)
            for (int x = 1; x < kSize; x += step) {
                const TMethodExplanation e = ExplainMethodPixel(s, s.Bitmap, plan, TPoint{x, y});
                std::string ink, level;
                for (const auto &[name, value] : e.Fields) {
                    if (name == "source_ink")
                        ink = value;
                    if (name == "level")
                        level = value;
                }
                const std::uint8_t *b = before.ScanLine(y) + 3 * x;
                const std::uint8_t *a = s.Bitmap.ScanLine(y) + 3 * x;
                std::uint8_t expected[3] = {b[0], b[1], b[2]};
                if (!ink.empty()) {
                    if (ink == "true")
                        expected[0] = 0, expected[1] = 0, expected[2] = 200;
                } else {
                    ASSERT_FALSE(level.empty());
                    BlendDarkRed(b, std::stoi(level), expected);
                }
                ASSERT_TRUE(a[0] == expected[0] && a[1] == expected[1] && a[2] == expected[2])
                    << GetParam().Name << " " << entry << " at " << x << "," << y << "\n"
                    << e.Words;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EveryMethod, ::testing::ValuesIn(Methods()),
                         [](const ::testing::TestParamInfo<TMethod> &row) { return std::string(row.param.Name); });

TEST(MethodTable, NamesAreFoundAndListed)
{
    for (const TMethod &m : Methods()) {
        ASSERT_NE(FindMethod(m.Name), nullptr) << m.Name;
        EXPECT_EQ(FindMethod(m.Name)->Id, m.Id);
        EXPECT_EQ(&MethodOf(m.Id), FindMethod(m.Name));
        EXPECT_NE(MethodNames().find(m.Name), std::string::npos);
    }
    EXPECT_EQ(Methods().front().Id, TScanMethod::Forward);
    EXPECT_EQ(FindMethod("Forward"), nullptr);
    EXPECT_EQ(FindMethod(""), nullptr);
    EXPECT_EQ(MethodNames(), "forward, inverse, shear, bilinear or exact");
}

// The shears, on the program's picture geometry.
class Shear : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override { RunRotation(s, "0", host); } // lays the world window
    TDrawingSurface s = WhiteSurface(kSize);
    NullHost host;
    TShearScan Plan(double degrees) const { return TShearScan(degrees, s.ShiftX, s.ShiftY, kSize, kSize); }
};

// Each pass moves whole rows or columns, so the map is one-to-one: no two
// pixels of the picture land on one pixel, the map back finds every pixel's
// source, and the rotation by the negated angle is that map back.
TEST_P(Shear, IsOneToOneAndUndoneByTheNegatedAngle)
{
    const double degrees = GetParam();
    const TShearScan there = Plan(degrees);
    const TShearScan back = Plan(-degrees);
    std::set<std::pair<std::int64_t, std::int64_t>> targets;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const TGridPoint p{x, y};
            const TGridPoint t = there.Map(p);
            ASSERT_TRUE(targets.insert({t.X, t.Y}).second)
                << degrees << ": two pixels land on " << t.X << "," << t.Y;
            ASSERT_EQ(there.Unmap(t), p) << degrees << " at " << x << "," << y;
            ASSERT_EQ(back.Map(t), p) << degrees << " at " << x << "," << y;
        }
}

// And it is a rotation: every pixel lands within a pixel and a half of
// where the rotation's matrix carries its point (each of the three roundings
// moves it by half a pixel at most).
TEST_P(Shear, LandsNearTheExactRotation)
{
    const double degrees = GetParam();
    // Beyond 2^53 degrees the radians the matrix takes are no longer the
    // angle in degrees modulo a turn, which the shears rotate by.
    if (std::fabs(degrees) >= 0x1p53)
        return;
    const TShearScan shear = Plan(degrees);
    TMatrix3 M;
    s.RotationMatrix(M, DegreesToRadians(degrees));
    for (int y = 0; y < kSize; y += 7)
        for (int x = 0; x < kSize; x += 7) {
            TVector3 w;
            s.VectorTimesMatrix(TVector3{s.PixelToWorldX(x), s.PixelToWorldY(y), 0}, M, w);
            const double ex = StoreDouble(s.UnroundedPixelX(w.x));
            const double ey = StoreDouble(s.UnroundedPixelY(w.y));
            const TGridPoint t = shear.Map(TGridPoint{x, y});
            ASSERT_LE(std::fabs(static_cast<double>(t.X) - ex), 1.5 + 1e-9) << degrees << " at " << x << "," << y;
            ASSERT_LE(std::fabs(static_cast<double>(t.Y) - ey), 1.5 + 1e-9) << degrees << " at " << x << "," << y;
        }
}

// The picture: the copy alone, turned by the angle and back, is the copy
// pixel for pixel, when nothing falls outside on the way; and a picture all
// ink is painted without a hole wherever a source lies inside.
TEST_P(Shear, RoundTripRestoresThePictureAndLeavesNoHole)
{
    const double degrees = GetParam();
    TRaster start;
    start.SetSize(kSize, kSize);
    std::memset(start.Bits(), 255, start.SizeInBytes());
    // A ring of ink about the origin's pixel (31, 391), inside the picture
    // at every angle.
    for (int y = 291; y < 491; ++y)
        for (int x = 0; x < 132; ++x) {
            const int dx = x - 31, dy = y - 391;
            if (dx * dx + dy * dy < 30 * 30 && (x + y) % 3 != 0)
                std::memset(start.ScanLine(y) + 3 * x, 0, 3);
        }
    auto redAlone = [](const TDrawingSurface &d) {
        TRaster copy;
        copy.SetSize(kSize, kSize);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const std::uint8_t *p = d.Bitmap.ScanLine(y) + 3 * x;
                const bool red = p[0] == 0 && p[1] == 0 && p[2] == 200;
                std::memset(copy.ScanLine(y) + 3 * x, red ? 0 : 255, 3);
            }
        return copy;
    };
    const std::string entry = ShortestDecimalText(degrees);
    const TShearScan plan = Plan(degrees);
    TDrawingSurface there = WhiteSurface(kSize);
    NullHost h;
    RunRotation(there, entry, h, nullptr, TScanMethod::Shear, &start);
    const TRaster copy = redAlone(there);
    TDrawingSurface back = WhiteSurface(kSize);
    RunRotation(back, ShortestDecimalText(-degrees), h, nullptr, TScanMethod::Shear, &copy);
    EXPECT_EQ(std::memcmp(redAlone(back).Bits(), start.Bits(), start.SizeInBytes()), 0) << entry;

    TRaster ink;
    ink.SetSize(kSize, kSize);
    std::memset(ink.Bits(), 0, ink.SizeInBytes());
    TDrawingSurface full = WhiteSurface(kSize);
    RunRotation(full, entry, h, nullptr, TScanMethod::Shear, &ink);
    const TRaster painted = redAlone(full);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const TGridPoint source = plan.Unmap(TGridPoint{x, y});
            const bool inside = source.X >= 0 && source.X < kSize && source.Y >= 0 && source.Y < kSize;
            ASSERT_EQ(painted.ScanLine(y)[3 * x] == 0, inside) << degrees << " at " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Angles, Shear,
                         ::testing::Values(0.0, 1e-300, 0.001, 10.0, -10.0, 44.999, 45.0, -45.0, 60.0, 90.0, -90.0,
                                           135.0, -135.0, 180.0, -180.0, 270.0, 1000.5, 1e18, -1e300));

// The quarter turns are moves of the grid: at 90 and 180 degrees the passes
// move nothing.
TEST(ShearQuarterTurns, AreOneMoveOfTheGrid)
{
    for (double degrees : {90.0, 180.0, -90.0, 360.0, 450.0, -540.0}) {
        const TShearScan shear(degrees, 31.25, 390.625, kSize, kSize);
        for (std::int64_t i = -600; i < 600; i += 13) {
            ASSERT_EQ(shear.RowShift(i), 0) << degrees;
            ASSERT_EQ(shear.ColumnShift(i), 0) << degrees;
        }
    }
    const TShearScan quarter(90, 31.25, 390.625, kSize, kSize);
    // (column, row) to (row + round(31.25 - 390.625), round(31.25 + 390.625) - column).
    EXPECT_EQ(quarter.Map(TGridPoint{100, 200}), (TGridPoint{200 - 359, 422 - 100}));
    const TShearScan half(180, 31.25, 390.625, kSize, kSize);
    EXPECT_EQ(half.Map(TGridPoint{100, 200}), (TGridPoint{62 - 100, 781 - 200}));
    EXPECT_EQ(TShearScan(360, 31.25, 390.625, kSize, kSize).Map(TGridPoint{100, 200}), (TGridPoint{100, 200}));
}

// The inverse scan's fast turn-back against the checked calls it stands
// for, pixel by pixel: the same source, or the same error at the same pixel.
struct TurnBackCase {
    const char *name;
    TMatrix3 M;
};

TMatrix3 Rotation(double degrees)
{
    TDrawingSurface s;
    TMatrix3 M;
    s.RotationMatrix(M, -DegreesToRadians(degrees));
    return M;
}

TMatrix3 Entries(double a, double b, double c, double d, double tail)
{
    TMatrix3 M;
    M.M[0][0] = a;
    M.M[0][1] = b;
    M.M[1][0] = c;
    M.M[1][1] = d;
    M.M[2][0] = tail;
    M.M[2][1] = tail;
    M.M[2][2] = 1;
    return M;
}

class FastTurnBack : public ::testing::TestWithParam<TurnBackCase> {};

TEST_P(FastTurnBack, IsThePlainComputationBitForBit)
{
    TDrawingSurface s = WhiteSurface(200);
    NullHost host;
    RunRotation(s, "0", host);
    const TMatrix3 &M = GetParam().M;
    TTurnBack fast(s, M);
    std::vector<TPoint> sources;
    for (int row = 0; row < 200; ++row) {
        std::exception_ptr fault;
        const int done = fast.Row(row, 200, sources, fault);
        for (int column = 0; column < 200; ++column) {
            std::string plain;
            TPoint expected;
            try {
                TVector3 source;
                s.VectorTimesMatrix(TVector3{s.PixelToWorldX(column), s.PixelToWorldY(row), 0}, M, source);
                expected = TPoint{s.WorldToPixelX(source.x), s.WorldToPixelY(source.y)};
            } catch (const EMathError &e) {
                ResetFloatingPointState();
                plain = e.what();
            }
            if (column < done) {
                ASSERT_EQ(plain, "") << "row " << row << " column " << column;
                ASSERT_EQ(sources[column].X, expected.X) << "row " << row << " column " << column;
                ASSERT_EQ(sources[column].Y, expected.Y) << "row " << row << " column " << column;
            } else {
                ASSERT_TRUE(fault) << "row " << row;
                ASSERT_NE(plain, "") << "row " << row << " column " << column << ": the fast path stopped early";
                try {
                    std::rethrow_exception(fault);
                } catch (const EMathError &e) {
                    ResetFloatingPointState();
                    ASSERT_EQ(std::string(e.what()), plain);
                }
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Matrices, FastTurnBack,
    ::testing::Values(TurnBackCase{"sixty", Rotation(60)}, TurnBackCase{"minus_ten", Rotation(-10)},
                      TurnBackCase{"beyond_two_to_the_63", Rotation(1e21)},
                      TurnBackCase{"negative_zero_tail", Entries(0.5, -0.25, 0.25, 0.5, -0.0)},
                      TurnBackCase{"tiny_products", Entries(1e-310, -1e-320, 4e-320, -1e-309, 0)},
                      TurnBackCase{"overflowing_sum", Entries(1e308, 1e308, 1e308, -1e308, 0)},
                      TurnBackCase{"beyond_int32", Entries(1e8, 0, 0, 1e8, 0)},
                      TurnBackCase{"infinite_entry", Entries(INFINITY, 0, 0, 1, 0)},
                      TurnBackCase{"nan_entry", Entries(0.5, NAN, 0, 1, 0)}),
    [](const ::testing::TestParamInfo<TurnBackCase> &row) { return std::string(row.param.name); });

} // namespace
