// The scan that the command runs against the plain scan of forwardscan.h,
// kept here as the model: every pixel through GetPixelRGB, every non-white
// one through PixelToWorldX/Y, VectorTimesMatrix and PlotWorldPoint. On each
// picture and matrix below the two must leave the same picture bytes
// (padding included), the same fields after every row and at the end, the
// same dirty spans, the same error at the same pixel, and tell an observer
// the same things in the same order.
#include "core/command.h"
#include "core/forwardscan.h"
#include "exact.h"
#include "fakehost.h"
#include "plainscan.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace rotation;

namespace {

using rotation::testing::IsPlotColour;
using rotation::testing::operator<<;
using rotation::testing::ProgramPicture;
using rotation::testing::ReferenceScan;

using Bytes = std::vector<std::uint8_t>;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The fields that the scan writes, taken when a row is finished and when the
// scan has ended; doubles as bits, LinePtr as an offset into the raster.
struct Fields {
    std::uint8_t red = 0, green = 0, blue = 0;
    std::ptrdiff_t line = 0; // -1: null, -2: outside the raster
    std::uint64_t source[3] = {}, target[3] = {};
    std::vector<TRowSpan> dirty;

    bool operator==(const Fields &o) const
    {
        return red == o.red && green == o.green && blue == o.blue && line == o.line &&
               std::memcmp(source, o.source, sizeof source) == 0 &&
               std::memcmp(target, o.target, sizeof target) == 0 &&
               std::equal(dirty.begin(), dirty.end(), o.dirty.begin(), o.dirty.end(),
                          [](const TRowSpan &a, const TRowSpan &b) {
                              return a.Row == b.Row && a.Left == b.Left && a.Right == b.Right;
                          });
    }
};

std::ostream &operator<<(std::ostream &os, const Fields &f)
{
    os << "RGB " << int(f.red) << "," << int(f.green) << "," << int(f.blue) << " line " << f.line;
    os << " source";
    for (std::uint64_t b : f.source)
        os << " " << std::hex << b << std::dec;
    os << " target";
    for (std::uint64_t b : f.target)
        os << " " << std::hex << b << std::dec;
    os << " dirty";
    for (const TRowSpan &d : f.dirty)
        os << " " << d.Row << ":" << d.Left << "-" << d.Right;
    return os;
}

Fields Take(TDrawingSurface &s)
{
    Fields f;
    f.red = s.Red;
    f.green = s.Green;
    f.blue = s.Blue;
    if (!s.LinePtr) {
        f.line = -1;
    } else {
        const auto at = reinterpret_cast<std::uintptr_t>(s.LinePtr);
        const auto bits = reinterpret_cast<std::uintptr_t>(s.Bitmap.Bits());
        const bool inside = at >= bits && at < bits + s.Bitmap.SizeInBytes();
        f.line = inside ? static_cast<std::ptrdiff_t>(at - bits) : -2;
    }
    for (int k = 0; k < 3; ++k) {
        f.source[k] = rotation::testing::BitsOf(s.SourcePoint[k]);
        f.target[k] = rotation::testing::BitsOf(s.TargetPoint[k]);
    }
    s.TakeDirtySpans(f.dirty);
    return f;
}

using AfterRow = std::function<void(TDrawingSurface &, TMatrix3 &, int row)>;

// Takes the fields when a row is finished, then lets the case change things
// between rows, as a host may.
class RecordingHost : public TCommandHost {
public:
    RecordingHost(TDrawingSurface &s, TMatrix3 &M, const AfterRow &after) : s_(s), M_(M), after_(after) {}

    void TextOut(int, int, const std::string &) override { ADD_FAILURE() << "the scan writes no text"; }
    void ProcessMessages() override { ADD_FAILURE() << "the scan takes no message"; }
    void RowFinished(int row) override
    {
        rows.push_back(row);
        fields.push_back(Take(s_));
        if (after_)
            after_(s_, M_, row);
    }

    std::vector<int> rows;
    std::vector<Fields> fields;

private:
    TDrawingSurface &s_;
    TMatrix3 &M_;
    const AfterRow &after_;
};

// What an observer hears, in order: "R x,y" for a pixel about to be rotated,
// "P x,y in|out white|ink" for where its point lands.
class RecordingObserver : public TScanObserver {
public:
    void Rotating(TPoint p) override { events.push_back("R " + std::to_string(p.X) + "," + std::to_string(p.Y)); }
    void Plotted(TPoint t, bool inside, bool wasNonWhite) override
    {
        events.push_back("P " + std::to_string(t.X) + "," + std::to_string(t.Y) + (inside ? " in" : " out") +
                         (wasNonWhite ? " ink" : " white"));
    }
    std::vector<std::string> events;
};

struct Outcome {
    Bytes pixels;
    std::vector<int> rows;
    std::vector<Fields> rowFields;
    Fields end;
    std::string error; // "": none; otherwise the kind and the message
    int rescans = 0;
    std::vector<std::string> events; // what the observer heard, if watched
};

Outcome RunScan(const TDrawingSurface &start, const TMatrix3 &matrix, const AfterRow &after, bool reference,
                bool watched = false)
{
    TDrawingSurface s = start;
    TMatrix3 M = matrix;
    RecordingHost host(s, M, after);
    RecordingObserver observer;
    TScanObserver *const watcher = watched ? &observer : nullptr;
    Outcome o;
    try {
        if (reference)
            o.rescans = ReferenceScan(s, M, host, watcher);
        else
            ScanAndRotate(s, M, host, watcher);
    } catch (const EMathError &e) {
        o.error = std::string("EMathError: ") + e.what();
    } catch (const EInvalidGraphicOperation &e) {
        o.error = std::string("EInvalidGraphicOperation: ") + e.what();
    }
    o.pixels.assign(s.Bitmap.Bits(), s.Bitmap.Bits() + s.Bitmap.SizeInBytes());
    o.rows = host.rows;
    o.rowFields = host.fields;
    o.end = Take(s);
    o.events = observer.events;
    return o;
}

// --- pictures -------------------------------------------------------------

// A world window with the program's x range and aspect over any size.
void ProgramWindow(TDrawingSurface &s)
{
    s.XMin = kWorldXMin;
    s.XMax = kWorldXMax;
    s.YMax = kWorldYMax;
    s.YMin = kWorldYMax - (kWorldXMax - kWorldXMin) * s.ImageHeight() / s.ImageWidth();
    s.SetWorldWindow(s.XMin, s.XMax, s.YMin, s.YMax);
}

// A world window with the origin at the centre of the picture.
void CentredWindow(TDrawingSurface &s)
{
    const double hw = s.ImageWidth() / 100.0;
    const double hh = s.ImageHeight() / 100.0;
    s.SetWorldWindow(-hw, hw, -hh, hh);
}

void Paint(TDrawingSurface &s, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    s.PutPixelRGB(TPoint{x, y}, r, g, b);
}

// Scattered ink of every kind: black, near-white (one channel at 254),
// random colours; never the plot colour itself.
void RandomInk(TDrawingSurface &s, unsigned seed, double density, int firstRow = 0, int rows = -1)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int> byte(0, 255);
    const int last = rows < 0 ? s.Bitmap.Height() : firstRow + rows;
    for (int y = firstRow; y < last; ++y)
        for (int x = 0; x < s.Bitmap.Width(); ++x) {
            if (unit(rng) >= density)
                continue;
            std::uint8_t c[3];
            switch (byte(rng) % 5) {
            case 0:
                c[0] = c[1] = c[2] = 0;
                break;
            case 1:
                c[0] = c[1] = c[2] = 255;
                c[byte(rng) % 3] = 254;
                break;
            default:
                do {
                    for (std::uint8_t &v : c)
                        v = static_cast<std::uint8_t>(byte(rng));
                } while (IsPlotColour(c) || (c[0] & c[1] & c[2]) == 255);
            }
            Paint(s, x, y, c[2], c[1], c[0]);
        }
}

TDrawingSurface Blank(int w, int h)
{
    TDrawingSurface s;
    s.SetDrawingSize(w, h);
    s.ClearImage(255, 255, 255);
    return s;
}

TDrawingSurface RandomPicture(int w, int h, unsigned seed, double density = 0.15)
{
    TDrawingSurface s = Blank(w, h);
    ProgramWindow(s);
    RandomInk(s, seed, density);
    return s;
}

// Ink only on the border that the scan meets last and first: the last column,
// the first and the last row.
TDrawingSurface EdgePicture()
{
    TDrawingSurface s = Blank(40, 30);
    CentredWindow(s);
    for (int y = 0; y < 30; ++y)
        Paint(s, 39, y, 10, 20, 30);
    for (int x = 0; x < 40; x += 3) {
        Paint(s, x, 0, 0, 0, 0);
        Paint(s, x, 29, 255, 255, 254);
    }
    return s;
}

// One scale of a pixel is 1e8 times the other: a rotation carries a pixel's
// distance from the origin's row (or column) into the other coordinate a
// hundred million times over, beyond the int32 range from 25 pixels on.
TDrawingSurface HugeScale(bool inX)
{
    TDrawingSurface s = Blank(60, 60);
    RandomInk(s, 7, 0.2);
    // ink on the origin's own row (or column), whose copy lands inside
    for (int i = 0; i < 60; i += 2)
        Paint(s, inX ? i : 10, inX ? 10 : i, 0, 0, 0);
    s.ScaleX = inX ? 1e8 : 1;
    s.ScaleY = inX ? 1 : 1e8;
    s.ShiftX = inX ? 0 : 10;
    s.ShiftY = inX ? 10 : 0;
    return s;
}

// Scales a little above 1 and a matrix that halves: each odd column (or
// row) lands a few units of 2^-53 off a half, which the doubles' rounding of
// the pixel coordinate turns into an exact half, to be rounded to even; the
// extended value keeps them and goes up or down by their sign.
TDrawingSurface NearHalves()
{
    TDrawingSurface s = Blank(48, 40);
    RandomInk(s, 23, 0.4);
    s.ScaleX = 1 + 0x1p-30;
    s.ScaleY = 1 + 0x1p-29;
    s.ShiftX = 0;
    s.ShiftY = s.ImageHeight();
    return s;
}

TMatrix3 Halving()
{
    TMatrix3 M{};
    M[0][0] = M[1][1] = 0.5;
    M[2][2] = 1;
    return M;
}

TMatrix3 Rotation(double degrees)
{
    TDrawingSurface s;
    TMatrix3 M;
    s.RotationMatrix(M, DegreesToRadians(degrees));
    return M;
}

// --- the table ------------------------------------------------------------

struct ScanCase {
    const char *name;
    std::function<TDrawingSurface()> picture;
    std::function<TMatrix3()> matrix;
    const char *raises = nullptr; // what the plain scan raises, if anything
    bool changes = true;          // the scan changes the picture
    bool rescans = false;         // copies are read and rotated again
    AfterRow afterRow = {};
};

const std::vector<ScanCase> &Cases()
{
    static const TDrawingSurface program = ProgramPicture();
    static const std::vector<ScanCase> cases = {
        {"ProgramTextAtSixty", [] { return program; }, [] { return Rotation(60); }},
        {"ProgramTextAtMinusTenRescansCopies", [] { return program; }, [] { return Rotation(-10); }, nullptr, true,
         true},
        {"ProgramTextAtZeroPlotsOntoItself", [] { return program; }, [] { return Rotation(0); }},
        {"ProgramTextAtMinusSixtyDropsPart", [] { return program; }, [] { return Rotation(-60); }},
        {"ProgramTextAtHalfTurnFallsOutside", [] { return program; }, [] { return Rotation(180); }, nullptr,
         false},
        {"ProgramTextBeyondTwoToThe63", [] { return program; }, [] { return Rotation(1e21); }},
        {"ProgramTextWithNonZeroZ",
         [] {
             TDrawingSurface s = program;
             s.SourcePoint.z = 0.5;
             return s;
         },
         [] {
             TMatrix3 M = Rotation(60);
             M[2][0] = 3;
             M[2][1] = -0.1;
             M[2][2] = 1.5;
             return M;
         }},
        {"ProgramTextWithNegativeZeroZ",
         [] {
             TDrawingSurface s = program;
             s.SourcePoint.z = -0.0;
             return s;
         },
         [] { return Rotation(1e21); }},
        {"RandomColoursAtSixty", [] { return RandomPicture(64, 48, 1); }, [] { return Rotation(60); }},
        {"RandomColoursAtAnOddAngleAboutTheCentre",
         [] {
             TDrawingSurface s = Blank(64, 48);
             CentredWindow(s);
             RandomInk(s, 2, 0.4);
             return s;
         },
         [] { return Rotation(137.5); }},
        {"DenseRandomColoursAtMinusTen", [] { return RandomPicture(64, 48, 3, 0.9); },
         [] { return Rotation(-10); }, nullptr, true, true},
        {"PaddedRowsAtSixty", [] { return RandomPicture(37, 23, 4, 0.3); }, [] { return Rotation(60); }},
        {"PaddedRowsAtMinusTen", [] { return RandomPicture(37, 23, 5, 0.6); }, [] { return Rotation(-10); },
         nullptr, true, true},
        {"HalfTurnAboutTheCentreRescansAheadInTheRow",
         [] {
             TDrawingSurface s = Blank(37, 23);
             CentredWindow(s);
             RandomInk(s, 6, 0.3);
             return s;
         },
         [] { return Rotation(180); }, nullptr, true, true},
        {"TinyMatrixUnderflowsToNegativeZero",
         [] {
             // ink left of the origin only, where x * M[0][k] underflows to -0
             TDrawingSurface s = Blank(37, 23);
             CentredWindow(s);
             for (int y = 0; y < 23; ++y)
                 for (int x = 0; x < 18; ++x)
                     if ((x + y) % 3 == 0)
                         Paint(s, x, y, 0, 0, 0);
             return s;
         },
         [] {
             TMatrix3 M;
             for (int i = 0; i < 2; ++i)
                 for (int k = 0; k < 3; ++k)
                     M[i][k] = std::numeric_limits<double>::denorm_min();
             M[2][2] = 1;
             return M;
         }},
        {"InkOnTheEdgesInPlace", EdgePicture, [] { return Rotation(0); }},
        {"NearHalvesRoundAsTheExtendedValue", NearHalves, Halving},
        {"InkOnTheEdgesQuarterTurn", EdgePicture, [] { return Rotation(90); }},
        {"AllWhite", [] { return Blank(37, 23); }, [] { return Rotation(60); }, nullptr, false},
        {"HostMovesTheWorldAndTheMatrixBetweenRows", [] { return RandomPicture(64, 48, 8, 0.3); },
         [] { return Rotation(30); }, nullptr, true, false,
         [](TDrawingSurface &s, TMatrix3 &M, int row) {
             if (row == 5)
                 s.ShiftX += 3;
             if (row == 9)
                 M = Rotation(-20);
             if (row == 12) {
                 s.SourcePoint.z = 0.25;
                 M[2][1] = 2;
             }
             if (row == 15)
                 s.ScaleY *= 1.5;
             if (row == 20)
                 Paint(s, 63, 21, 0, 0, 0); // the last pixel of the next row
         }},
        {"HostResizesThePictureMidScan", [] { return RandomPicture(64, 48, 9, 0.3); }, [] { return Rotation(60); },
         kScanLineMessage, true, false,
         [](TDrawingSurface &s, TMatrix3 &, int row) {
             if (row == 6) {
                 s.SetDrawingSize(67, 40);
                 s.ClearImage(255, 255, 255);
                 ProgramWindow(s);
                 RandomInk(s, 10, 0.3);
             }
         }},
        {"RasterShorterThanTheImage",
         [] {
             TDrawingSurface s = Blank(64, 48);
             ProgramWindow(s);
             s.Bitmap.SetSize(64, 44);
             RandomInk(s, 11, 0.2);
             return s;
         },
         [] { return Rotation(-10); }, kScanLineMessage},
        {"RasterNarrowerThanTheImage",
         [] {
             TDrawingSurface s = Blank(64, 48);
             ProgramWindow(s);
             s.Bitmap.SetSize(59, 52);
             RandomInk(s, 12, 0.2);
             return s;
         },
         [] { return Rotation(60); }},
        {"HugeXScaleMakesTheColumnInvalid", [] { return HugeScale(true); }, [] { return Rotation(60); },
         kInvalidOpMessage},
        {"HugeYScaleMakesTheRowInvalid", [] { return HugeScale(false); }, [] { return Rotation(60); },
         kInvalidOpMessage},
        {"ZeroXScaleDividesByZero",
         [] {
             TDrawingSurface s = RandomPicture(37, 23, 13);
             s.ScaleX = 0;
             return s;
         },
         [] { return Rotation(60); }, kZeroDivideMessage, false},
        {"ZeroYScaleFailsAfterTheColumn",
         [] {
             TDrawingSurface s = RandomPicture(37, 23, 14);
             s.ScaleY = 0;
             return s;
         },
         [] { return Rotation(60); }, kZeroDivideMessage, false},
        {"TinyXScaleOverflowsPastColumnZero",
         [] {
             // x = column / 1e-320: 0 in column 0, beyond the double range
             // from column 1 on; ink in column 0 first, elsewhere from row 3.
             TDrawingSurface s = Blank(20, 10);
             CentredWindow(s);
             RandomInk(s, 15, 0.3, 3);
             for (int y = 0; y < 10; ++y)
                 Paint(s, 0, y, 0, 0, 0);
             s.ScaleX = 1e-320;
             s.ShiftX = 0;
             return s;
         },
         [] { return Rotation(60); }, kOverflowMessage},
        {"InfiniteShiftMakesInfinityTimesZero",
         [] {
             TDrawingSurface s = RandomPicture(37, 23, 16);
             s.ShiftX = kInf;
             return s;
         },
         [] { return Rotation(60); }, kInvalidOpMessage, false},
        {"NaNInTheMatrixReachesTheRounding", [] { return RandomPicture(37, 23, 17); },
         [] {
             TMatrix3 M = Rotation(60);
             M[0][0] = kNaN;
             return M;
         },
         kInvalidOpMessage, false},
        {"InfiniteZ",
         [] {
             TDrawingSurface s = RandomPicture(37, 23, 18);
             s.SourcePoint.z = -kInf;
             return s;
         },
         [] { return Rotation(60); }, kInvalidOpMessage, false},
        {"FirstStepOfTheZSumOverflows", [] { return RandomPicture(64, 48, 19, 0.3); },
         [] {
             // x * DBL_MAX overflows for x beyond 1 (column 25 on), after x'
             // and y' are stored; before that the ink turns red in place
             TMatrix3 M = Rotation(0);
             M[0][2] = DBL_MAX;
             return M;
         },
         kOverflowMessage},
        {"LastStepOfTheZSumOverflows",
         [] {
             TDrawingSurface s = Blank(64, 48);
             CentredWindow(s);
             RandomInk(s, 20, 0.15);
             s.SourcePoint.z = 1;
             return s;
         },
         [] {
             // x * DBL_MAX / 4 + DBL_MAX overflows for x above 0 only: the
             // right half of the picture
             TMatrix3 M = Rotation(0);
             M[0][2] = DBL_MAX / 4;
             M[2][2] = DBL_MAX;
             return M;
         },
         kOverflowMessage},
    };
    return cases;
}

class ScanEquivalence : public ::testing::TestWithParam<ScanCase> {};

// Where two byte strings first differ, or -1.
long FirstDifference(const Bytes &a, const Bytes &b)
{
    if (a.size() != b.size())
        return static_cast<long>(std::min(a.size(), b.size()));
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return static_cast<long>(i);
    return -1;
}

TEST_P(ScanEquivalence, LeavesWhatTheScanAsWrittenLeaves)
{
    const ScanCase &c = GetParam();
    TDrawingSurface start = c.picture();
    start.LinePtr = nullptr;
    start.Red = 1;
    start.Green = 2;
    start.Blue = 3;
    start.TargetPoint = TVector3{0.125, -7, 9};
    start.TakeDirtyRect();
    const TMatrix3 M = c.matrix();
    const Bytes before(start.Bitmap.Bits(), start.Bitmap.Bits() + start.Bitmap.SizeInBytes());

    const Outcome want = RunScan(start, M, c.afterRow, true);
    const Outcome got = RunScan(start, M, c.afterRow, false);

    // the case is what it says
    if (c.raises)
        EXPECT_NE(want.error.find(c.raises), std::string::npos) << want.error;
    else
        EXPECT_EQ(want.error, "");
    EXPECT_EQ(want.pixels != before, c.changes);
    if (c.rescans) {
        EXPECT_GT(want.rescans, 0);
    }

    const auto same = [](const Outcome &a, const Outcome &b) {
        EXPECT_EQ(a.error, b.error);
        EXPECT_EQ(FirstDifference(a.pixels, b.pixels), -1);
        EXPECT_EQ(a.rows, b.rows);
        ASSERT_EQ(a.rowFields.size(), b.rowFields.size());
        for (std::size_t r = 0; r < b.rowFields.size(); ++r)
            ASSERT_EQ(a.rowFields[r], b.rowFields[r]) << "after row " << b.rows[r];
        EXPECT_EQ(a.end, b.end);
    };
    same(got, want);

    // Watched, the scan does the same and tells the same, in the same order.
    const Outcome wantWatched = RunScan(start, M, c.afterRow, true, true);
    const Outcome gotWatched = RunScan(start, M, c.afterRow, false, true);
    same(wantWatched, want);
    same(gotWatched, want);
    ASSERT_EQ(gotWatched.events.size(), wantWatched.events.size());
    for (std::size_t i = 0; i < wantWatched.events.size(); ++i)
        ASSERT_EQ(gotWatched.events[i], wantWatched.events[i]) << "event " << i;
}

INSTANTIATE_TEST_SUITE_P(Table, ScanEquivalence, ::testing::ValuesIn(Cases()),
                         [](const auto &row) { return std::string(row.param.name); });

// The plot of a point beyond the int32 range fails at the same pixel in both,
// after the same plots: the partial picture holds the copy of row 10, and the
// fields are those of the failing pixel.
TEST(ScanEquivalence, PlotBeyondInt32FailsAtTheSamePixelWithTheSamePartialPicture)
{
    TDrawingSurface start = HugeScale(true);
    start.LinePtr = nullptr;
    const Bytes before(start.Bitmap.Bits(), start.Bitmap.Bits() + start.Bitmap.SizeInBytes());
    const TMatrix3 M = Rotation(60);

    TDrawingSurface ref = start;
    TMatrix3 refM = M;
    const AfterRow none;
    RecordingHost refHost(ref, refM, none);
    EXPECT_MATH_ERROR(ReferenceScan(ref, refM, refHost), MathFault::InvalidOperation);

    TDrawingSurface fast = start;
    TMatrix3 fastM = M;
    RecordingHost fastHost(fast, fastM, none);
    EXPECT_MATH_ERROR(ScanAndRotate(fast, fastM, fastHost), MathFault::InvalidOperation);

    // it failed in row 35, the first row 25 away from the origin's, at
    // its first ink
    ASSERT_EQ(refHost.rows.size(), 35u);
    EXPECT_EQ(fastHost.rows, refHost.rows);
    const int stride = start.Bitmap.BytesPerLine();
    int column = 0;
    while (before[35 * stride + 3 * column] == 255 && before[35 * stride + 3 * column + 1] == 255 &&
           before[35 * stride + 3 * column + 2] == 255)
        ++column;
    EXPECT_EQ(fast.LinePtr, fast.Bitmap.ScanLine(35));
    EXPECT_SAME_DOUBLE(fast.SourcePoint.x, fast.PixelToWorldX(column));
    EXPECT_SAME_DOUBLE(fast.SourcePoint.y, fast.PixelToWorldY(35));
    EXPECT_EQ(Take(fast), Take(ref));

    const Bytes partial(fast.Bitmap.Bits(), fast.Bitmap.Bits() + fast.Bitmap.SizeInBytes());
    const Bytes refPartial(ref.Bitmap.Bits(), ref.Bitmap.Bits() + ref.Bitmap.SizeInBytes());
    EXPECT_EQ(FirstDifference(partial, refPartial), -1);
    int plotted = 0;
    for (int x = 0; x < 60; ++x)
        plotted += IsPlotColour(&partial[10 * stride + 3 * x]);
    EXPECT_GT(plotted, 0);
}

} // namespace

namespace {

// An image wider than its raster reads each row on into the next one, as the
// row access leaves the column to the caller; the last row would read past
// the raster's end, so it is refused as a row past the end is, with the rows
// before it scanned.
TEST(Scan, ImageWiderThanTheRasterStopsBeforeReadingPastItsEnd)
{
    TDrawingSurface s = Blank(64, 48);
    ProgramWindow(s);
    s.Bitmap.SetSize(59, 48);
    RandomInk(s, 21, 0.2);
    TMatrix3 M = Rotation(60);
    const AfterRow none;
    RecordingHost host(s, M, none);
    try {
        ScanAndRotate(s, M, host);
        ADD_FAILURE() << "nothing raised";
    } catch (const EInvalidGraphicOperation &e) {
        EXPECT_STREQ(e.what(), kScanLineMessage);
    }
    ASSERT_EQ(host.rows.size(), 47u);
    EXPECT_EQ(host.rows.back(), 46);
}

} // namespace
