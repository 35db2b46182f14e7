/*
 * Pins down a drawing surface to the last bit: how world positions become pixels and back, which
 * bytes a write touches, how written spans are remembered, whom the listener hears, and how points
 * are turned by a matrix. Many tests start from one fixture that sizes the picture, clears it to
 * white and then sets the world window, and tables feed the parameterised tests one named row at a
 * time. Arithmetic faults are expected as errors of a given kind, and several tests then check
 * what the failed call left behind. The last test hooks a global callback to raster storage and
 * unhooks it again.
 */
#include "core/surface.h"
#include "exact.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

using namespace rotation;

namespace {

using rotation::testing::operator<<;

constexpr double kInf = std::numeric_limits<double>::infinity();

// The program's window: 500 x 500, world x from -0.2 to 3.0, y from -0.7
// to 2.5, as the rotation command sets it.
class ProgramWindow : public ::testing::Test {
protected:
    // The size has to be set before the window, because SetWorldWindow divides the drawing size by
    // the world span: 500 / (3.0 + 0.2) = 156.25 pixels per unit.
    void SetUp() override
    {
        s.SetDrawingSize(500, 500);
        s.ClearImage(255, 255, 255);
        s.SetWorldWindow(-0.2, 3.0, -0.7, 2.5);
    }

    // Copies the whole bitmap so that a test can compare every byte before and after a call. A row
    // of 500 pixels takes 1500 bytes, a multiple of 4, so no padding takes part.
    std::vector<std::uint8_t> Bytes() const
    {
        return std::vector<std::uint8_t>(s.Bitmap.Bits(), s.Bitmap.Bits() + s.Bitmap.SizeInBytes());
    }

    TDrawingSurface s;
};

// The shifts are the pixel position of the world origin: 0.2 * 156.25 = 31.25 columns from the
// left, 2.5 * 156.25 = 390.625 rows from the top. Rows count downwards, so y is subtracted: row =
// 390.625 - y * 156.25.
TEST_F(ProgramWindow, ScalesAndShiftsAreExact)
{
    EXPECT_SAME_DOUBLE(s.ScaleX, 156.25);
    EXPECT_SAME_DOUBLE(s.ScaleY, 156.25);
    EXPECT_SAME_DOUBLE(s.ShiftX, 31.25);
    EXPECT_SAME_DOUBLE(s.ShiftY, 390.625);
}

struct MapCase {
    const char *name;
    double x, y;
    // The mapping does not clip, so these may lie outside the picture, such as 500 or -1.
    std::int32_t column, row;
};

class WorldToPixelTest : public ProgramWindow, public ::testing::WithParamInterface<MapCase> {};

// FirstTextLine by hand: 0.8 * 156.25 + 31.25 = 156.25 rounds to column 156, and 390.625 - 0.72 *
// 156.25 = 278.125 rounds to row 278.
TEST_P(WorldToPixelTest, Maps)
{
    EXPECT_EQ(s.WorldToPixelX(GetParam().x), GetParam().column);
    EXPECT_EQ(s.WorldToPixelY(GetParam().y), GetParam().row);
}

INSTANTIATE_TEST_SUITE_P(Table, WorldToPixelTest,
                         ::testing::Values(MapCase{"Origin", 0, 0, 31, 391},
                                           // 187.5 and 312.5 are ties and go to the even integer
                                           MapCase{"TiesToEven", 1.0, 0.5, 188, 312},
                                           // 156.25 * 0.2 (slightly above 0.2) + 31.25 = 62.5000000000000017 in
                                           // extended: 63; a product rounded to double first would give 62
                                           MapCase{"ProductNotRoundedFirst", 0.2, 2.5, 63, 0},
                                           MapCase{"WindowCorners", -0.2, -0.7, 0, 500},
                                           MapCase{"FarCorner", 3.0, 2.5, 500, 0},
                                           MapCase{"AboveTheTop", 1.0, 2.5032, 188, -1},
                                           MapCase{"FirstTextLine", 0.8, 0.72, 156, 278},
                                           MapCase{"SecondTextLine", 0.8, 0.15, 156, 367}),
                         [](const auto &row) { return std::string(row.param.name); });

struct InverseCase {
    const char *name;
    std::int32_t pixel;
    double x, y; // nearest doubles of the decimals
    // False where the table's y is only a filler 0 and must not be compared.
    bool checkY;
};

class PixelToWorldTest : public ProgramWindow, public ::testing::WithParamInterface<InverseCase> {};

TEST_P(PixelToWorldTest, Maps)
{
    EXPECT_SAME_DOUBLE(s.PixelToWorldX(GetParam().pixel), GetParam().x);
    if (GetParam().checkY) {
        EXPECT_SAME_DOUBLE(s.PixelToWorldY(GetParam().pixel), GetParam().y);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PixelToWorldTest,
                         ::testing::Values(InverseCase{"Zero", 0, -0.2, 2.5, true},
                                           InverseCase{"ThirtyOne", 31, -0.0016, 0, false},
                                           InverseCase{"Middle", 250, 1.4, 0, false},
                                           InverseCase{"ThreeNinetyOne", 391, 2.3024, -0.0024, true},
                                           InverseCase{"LastPixel", 499, 2.9936, -0.6936, true},
                                           InverseCase{"OnePast", 500, 3.0, -0.7, true}),
                         [](const auto &row) { return std::string(row.param.name); });

// One pixel is 0.0064 world units wide, and the rounding error of a double is tiny beside half of
// that, so mapping back has to land on the starting pixel.
TEST_F(ProgramWindow, EveryColumnAndRowRoundTrips)
{
    for (int c = 0; c < 500; ++c)
        ASSERT_EQ(s.WorldToPixelX(s.PixelToWorldX(c)), c);
    for (int r = 0; r < 500; ++r)
        ASSERT_EQ(s.WorldToPixelY(s.PixelToWorldY(r)), r);
}

// 1e8 * 156.25 + 31.25 = 15625000031.25 is far above 2^31 - 1. Infinity and NaN have no integer
// value either, so they end in the same fault.
TEST_F(ProgramWindow, MappingBeyondInt32IsInvalid)
{
    EXPECT_MATH_ERROR(s.WorldToPixelX(1e8), MathFault::InvalidOperation);
    EXPECT_MATH_ERROR(s.WorldToPixelY(-1e8), MathFault::InvalidOperation);
    EXPECT_MATH_ERROR(s.WorldToPixelX(kInf), MathFault::InvalidOperation);
    EXPECT_MATH_ERROR(s.WorldToPixelY(std::nan("")), MathFault::InvalidOperation);
    // (2^31 - 1 - 31.25) / 156.25 maps to the largest int32 exactly
    EXPECT_EQ(s.WorldToPixelX((2147483647.0 - 31.25) / 156.25), 2147483647);
}

struct FailingWindowCase {
    const char *name;
    int width, height;
    double xMin, xMax, yMin, yMax;
    MathFault fault;
    // ScaleX is stored first, so it changes only if the fault lies in the height: ZeroHeight
    // stores 500 / 1 = 500 and then fails on 500 / 0.
    bool scaleXChanges;
};

class SetWorldWindowFailureTest : public ::testing::TestWithParam<FailingWindowCase> {};

// Nothing of the failing step is stored: the fields before it keep their new
// values, it and those after keep their old ones.
TEST_P(SetWorldWindowFailureTest, StoresNothingOfTheFailingStep)
{
    const FailingWindowCase &c = GetParam();
    TDrawingSurface s;
    s.SetDrawingSize(c.width, c.height);
    // Four different marker values, none of which the table's windows would produce, show which
    // fields were left alone.
    s.ScaleX = 1.5;
    s.ScaleY = 2.5;
    s.ShiftX = 3.5;
    s.ShiftY = 4.5;
    EXPECT_MATH_ERROR(s.SetWorldWindow(c.xMin, c.xMax, c.yMin, c.yMax), c.fault);
    if (c.scaleXChanges) {
        EXPECT_NE(s.ScaleX, 1.5);
    } else {
        EXPECT_SAME_DOUBLE(s.ScaleX, 1.5);
    }
    EXPECT_SAME_DOUBLE(s.ScaleY, 2.5);
    EXPECT_SAME_DOUBLE(s.ShiftX, 3.5);
    EXPECT_SAME_DOUBLE(s.ShiftY, 4.5);
}

// 500 / 0 is a division by zero but 0 / 0 an invalid operation. 500 / 1e-310 is about 5e312,
// beyond the largest double of about 1.8e308, hence the overflow.
INSTANTIATE_TEST_SUITE_P(
    Table, SetWorldWindowFailureTest,
    ::testing::Values(
        FailingWindowCase{"ZeroWidth", 500, 500, 1.0, 1.0, 0.0, 1.0, MathFault::DivisionByZero, false},
        FailingWindowCase{"ZeroWidthEmptyImage", 0, 0, 1.0, 1.0, 0.0, 1.0, MathFault::InvalidOperation, false},
        FailingWindowCase{"ZeroHeight", 500, 500, 0.0, 1.0, 2.0, 2.0, MathFault::DivisionByZero, true},
        FailingWindowCase{"TinyWidthOverflows", 500, 500, 0.0, 1e-310, 0.0, 1.0, MathFault::Overflow, false}),
    [](const auto &row) { return std::string(row.param.name); });

// Without a window the scales and shifts are still 0. Going to world coordinates then divides by
// 0, and pixel 0 gives 0 / 0, a different fault. Going to pixels multiplies by 0, so even -1e300
// lands on 0.
TEST(WorldWindow, BeforeAnySetupPixelsToWorldDivideByZero)
{
    TDrawingSurface s;
    s.SetDrawingSize(500, 500);
    EXPECT_MATH_ERROR(s.PixelToWorldX(5), MathFault::DivisionByZero);
    EXPECT_MATH_ERROR(s.PixelToWorldY(-5), MathFault::DivisionByZero);
    EXPECT_MATH_ERROR(s.PixelToWorldX(0), MathFault::InvalidOperation);
    EXPECT_EQ(s.WorldToPixelX(123.0), 0);
    EXPECT_EQ(s.WorldToPixelY(-1e300), 0);
}

// A negative span is accepted: 500 / (-0.2 - 3.0) = -156.25. The first x still maps to column 0
// and the first y to row 500, which mirrors the picture both ways.
TEST(WorldWindow, ReversedWindowMirrors)
{
    TDrawingSurface s;
    s.SetDrawingSize(500, 500);
    s.SetWorldWindow(3.0, -0.2, 2.5, -0.7);
    EXPECT_SAME_DOUBLE(s.ScaleX, -156.25);
    EXPECT_EQ(s.WorldToPixelX(3.0), 0);
    EXPECT_EQ(s.WorldToPixelX(-0.2), 500);
    EXPECT_EQ(s.WorldToPixelY(2.5), 500);
    EXPECT_EQ(s.WorldToPixelY(-0.7), 0);
}

TEST_F(ProgramWindow, PutPixelWritesBlueGreenRedAndNothingElse)
{
    std::vector<std::uint8_t> expected = Bytes();
    s.PutPixelRGB(TPoint{31, 391}, 200, 0, 0);
    // Rows lie top down, 1500 bytes each, with 3 bytes per pixel, so column 31 starts 93 bytes
    // into row 391.
    const std::size_t at = 391u * 1500u + 93u;
    expected[at] = 0;
    expected[at + 1] = 0;
    expected[at + 2] = 200;
    EXPECT_EQ(Bytes(), expected);
    // LinePtr is left at the start of the row written, not at the pixel.
    EXPECT_EQ(s.LinePtr, s.Bitmap.Bits() + 391 * 1500);
    std::uint8_t r = 1, g = 1, b = 1;
    s.GetPixelRGB(TPoint{31, 391}, r, g, b);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
}

// The order of the three stores shows when one variable receives them all: red is stored last, so
// 10 remains of 10, 20, 30.
TEST_F(ProgramWindow, GetPixelIntoOneVariableLeavesRed)
{
    s.PutPixelRGB(TPoint{7, 9}, 10, 20, 30);
    std::uint8_t v = 0;
    s.GetPixelRGB(TPoint{7, 9}, v, v, v);
    EXPECT_EQ(v, 10);
}

TEST_F(ProgramWindow, RowOutsideThePictureIsRejectedUntouched)
{
    s.PutPixelRGB(TPoint{1, 1}, 0, 0, 0);
    std::uint8_t *const line = s.LinePtr;
    const std::vector<std::uint8_t> before = Bytes();
    // The smallest int is written as a difference because the literal 2147483648 does not fit an
    // int; its wider type would keep the list from having one element type.
    for (int row : {-1, 500, -2147483647 - 1, 2147483647}) {
        try {
            s.PutPixelRGB(TPoint{0, row}, 1, 2, 3);
            ADD_FAILURE() << "row " << row << " accepted";
        } catch (const EInvalidGraphicOperation &e) {
            EXPECT_STREQ(e.what(), "Scan line index out of range");
        }
        std::uint8_t r, g, b;
        EXPECT_THROW(s.GetPixelRGB(TPoint{0, row}, r, g, b), EInvalidGraphicOperation);
    }
    EXPECT_EQ(Bytes(), before);
    // The row is checked before LinePtr moves, so a refused call leaves the pointer at the last
    // good row.
    EXPECT_EQ(s.LinePtr, line);
}

// What the window learns of the writes since it last looked: row by row the
// first and last column written, and the box around them.
std::string Spans(TDrawingSurface &s)
{
    // Taking the spans empties the record, so calling this changes the surface: a second call
    // without a write between returns an empty string. Right is one past the last column, so a
    // lone point at column 0 reads "0-1".
    std::vector<TRowSpan> spans;
    s.TakeDirtySpans(spans);
    std::string text;
    for (const TRowSpan &d : spans)
        text += std::to_string(d.Row) + ":" + std::to_string(d.Left) + "-" + std::to_string(d.Right) + " ";
    return text;
}

// A row keeps one span, gaps included: columns 10 and 4 of row 3 become 4-11. The rows come out in
// ascending order, whatever the order of the writes.
TEST_F(ProgramWindow, WritesAreTrackedRowByRowAndForgottenWhenTaken)
{
    std::vector<TRowSpan> cleared;
    s.TakeDirtySpans(cleared);
    EXPECT_EQ(cleared.size(), 500u) << "the clear leaves every row dirty";
    EXPECT_EQ(Spans(s), "");
    // a diagonal of two points a row and a lone point
    for (const TPoint p : {TPoint{10, 3}, TPoint{4, 3}, TPoint{7, 5}, TPoint{499, 5}, TPoint{0, 499}})
        s.PutPixelRGB(p, 1, 2, 3);
    EXPECT_EQ(Spans(s), "3:4-11 5:7-500 499:0-1 ");
    EXPECT_EQ(Spans(s), "");

    s.PutPixelRGB(TPoint{20, 30}, 1, 2, 3);
    s.PutPixelRGB(TPoint{40, 10}, 1, 2, 3);
    // The box spans both points, with right and bottom one past the last: columns 20 to 40 and
    // rows 10 to 30 give 20, 10, 41, 31.
    const TPixelRect box = s.TakeDirtyRect();
    EXPECT_EQ((std::array<int, 4>{box.Left, box.Top, box.Right, box.Bottom}),
              (std::array<int, 4>{20, 10, 41, 31}));
    EXPECT_EQ(Spans(s), "") << "taking the box forgets the rows too";

    // a failed write marks nothing
    EXPECT_THROW(s.PutPixelRGB(TPoint{0, 500}, 1, 2, 3), EInvalidGraphicOperation);
    EXPECT_TRUE(s.TakeDirtyRect().IsEmpty());

    s.PutPixelRGB(TPoint{5, 6}, 1, 2, 3);
    // The full mark takes in the single point at (5, 6), so row 6 also runs from 0 to 500.
    s.MarkAllDirty();
    std::vector<TRowSpan> all;
    s.TakeDirtySpans(all);
    ASSERT_EQ(all.size(), 500u);
    for (int y = 0; y < 500; ++y)
        ASSERT_TRUE(all[y].Row == y && all[y].Left == 0 && all[y].Right == 500) << y;
}

// Resizing forgets the old spans, since row 19 does not exist in a picture 4 rows high, and marks
// each row of the new size in full.
TEST(DirtySpans, FollowTheNewSizeAfterResizing)
{
    TDrawingSurface s;
    s.SetDrawingSize(30, 20);
    s.PutPixelRGB(TPoint{29, 19}, 0, 0, 0);
    s.SetDrawingSize(8, 4);
    EXPECT_EQ(Spans(s), "0:0-8 1:0-8 2:0-8 3:0-8 ");
    s.PutPixelRGB(TPoint{7, 3}, 0, 0, 0);
    EXPECT_EQ(Spans(s), "3:7-8 ");
}

struct PlotCase {
    const char *name;
    TVector3 v;
    bool written;
    // Read only when written is true; the dropped cases leave it at its default.
    TPoint at;
};

class PlotWorldPointTest : public ProgramWindow, public ::testing::WithParamInterface<PlotCase> {};

// The expected picture is the starting one with at most three bytes changed, so a stray write
// anywhere fails the comparison too.
TEST_P(PlotWorldPointTest, WritesInsideDropsOutside)
{
    std::vector<std::uint8_t> expected = Bytes();
    if (GetParam().written) {
        const std::size_t at = GetParam().at.Y * 1500u + 3u * GetParam().at.X;
        expected[at] = 0;
        expected[at + 1] = 0;
        expected[at + 2] = 200;
    }
    s.PlotWorldPoint(GetParam().v, 200, 0, 0);
    EXPECT_EQ(Bytes(), expected);
}

// In the last row -1e6 * 156.25 + 31.25 = -156249968.75 still fits an int32, so the point is
// dropped without a fault.
INSTANTIATE_TEST_SUITE_P(Table, PlotWorldPointTest,
                         ::testing::Values(PlotCase{"OriginWhateverZ", {0, 0, 123.0}, true, {31, 391}},
                                           PlotCase{"TopLeft", {-0.2, 2.5, 0}, true, {0, 0}},
                                           PlotCase{"BottomRight", {2.9936, -0.6936, 0}, true, {499, 499}},
                                           PlotCase{"ColumnPastRight", {3.0, 1.0, 0}, false, {}},
                                           PlotCase{"RowPastBottom", {1.0, -0.7, 0}, false, {}},
                                           PlotCase{"RowAboveTop", {1.0, 2.5032, 0}, false, {}},
                                           PlotCase{"FarOutsideButInInt32", {-1e6, 1e6, 0}, false, {}}),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(ProgramWindow, PlotBeyondInt32FailsInsteadOfDropping)
{
    EXPECT_MATH_ERROR(s.PlotWorldPoint(TVector3{1e9, 0, 0}, 200, 0, 0), MathFault::InvalidOperation);
    // the row is mapped too before anything is tested
    EXPECT_MATH_ERROR(s.PlotWorldPoint(TVector3{-1.0, 1e9, 0}, 200, 0, 0), MathFault::InvalidOperation);
}

struct ClearCase {
    const char *name;
    std::uint8_t r, g, b;
    // Red sits in the lowest byte, the reverse of the bitmap, where blue comes first. Mixed packs
    // to 1 + 512 + 196608 = 197121.
    TColor packed;
};

class ClearImageTest : public ::testing::TestWithParam<ClearCase> {};

TEST_P(ClearImageTest, FillsEveryPixelAndSetsPenAndBrush)
{
    const ClearCase &c = GetParam();
    TDrawingSurface s;
    s.SetDrawingSize(500, 500);
    ASSERT_EQ(s.Bitmap.BytesPerLine(), 1500);
    s.ClearImage(c.r, c.g, c.b);
    EXPECT_EQ(s.Canvas.PenColor, c.packed);
    EXPECT_EQ(s.Canvas.BrushColor, c.packed);
    for (int y = 0; y < 500; ++y) {
        const std::uint8_t *row = s.Bitmap.ScanLine(y);
        for (int x = 0; x < 500; ++x)
            ASSERT_TRUE(row[3 * x] == c.b && row[3 * x + 1] == c.g && row[3 * x + 2] == c.r) << x << "," << y;
    }
    std::uint8_t r, g, b;
    s.GetPixelRGB(TPoint{499, 499}, r, g, b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{c.r, c.g, c.b}));
}

INSTANTIATE_TEST_SUITE_P(Table, ClearImageTest,
                         ::testing::Values(ClearCase{"White", 255, 255, 255, 0xFFFFFF},
                                           ClearCase{"Blue200", 0, 0, 200, 200u * 65536u},
                                           ClearCase{"Red200", 200, 0, 0, 200u},
                                           ClearCase{"Mixed", 1, 2, 3, 1u + 2u * 256u + 3u * 65536u}),
                         [](const auto &row) { return std::string(row.param.name); });

// A copy of a surface (a picture to compare with, say) tells its window
// nothing: the listener stays with the surface it was set on, also when
// another surface is assigned to that one.
TEST(PictureListener, StaysWithItsSurface)
{
    // Both counters are declared before the surfaces and so are destroyed after them, which keeps
    // the listener pointers valid as long as the surfaces live.
    struct Counter final : TPictureListener {
        int invalidated = 0;
        void PictureInvalidated() override { ++invalidated; }
    } window, other;
    TDrawingSurface shown;
    shown.SetDrawingSize(4, 4);
    shown.SetPictureListener(&window);
    shown.ClearImage(255, 255, 255);
    EXPECT_EQ(window.invalidated, 1);

    TDrawingSurface copy = shown;
    copy.ClearImage(0, 0, 0);
    EXPECT_EQ(window.invalidated, 1);

    TDrawingSurface assigned;
    assigned.SetPictureListener(&other);
    assigned = shown;
    assigned.ClearImage(0, 0, 0);
    EXPECT_EQ(other.invalidated, 1);
    EXPECT_EQ(window.invalidated, 1);

    // The source has no listener here, and assigning it must not detach the target's.
    shown = copy;
    shown.ClearImage(1, 2, 3);
    EXPECT_EQ(window.invalidated, 2);
}

TEST(Raster, RowsArePaddedToFourBytes)
{
    // A row takes 3 bytes per pixel, rounded up to a multiple of 4: 5 pixels need 15 bytes and get
    // 16, while 4 pixels need exactly 12.
    for (auto [w, stride] : {std::pair{500, 1500}, {1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}}) {
        TRaster r;
        r.SetSize(w, 2);
        EXPECT_EQ(r.BytesPerLine(), stride) << w;
        EXPECT_EQ(r.ScanLine(1) - r.ScanLine(0), stride) << w;
    }
    TRaster empty;
    // A negative width counts as 0, and such a raster has no row to hand out although 10 were
    // asked for.
    empty.SetSize(-5, 10);
    EXPECT_EQ(empty.Width(), 0);
    EXPECT_THROW(empty.ScanLine(0), EInvalidGraphicOperation);
}

// --- planar transforms ---

TEST(RotationMatrix, ZeroIsIdentityWithANegativeZero)
{
    TDrawingSurface s;
    TMatrix3 M;
    s.RotationMatrix(M, 0);
    // M[1][0] holds the negated sine, and negating the +0 sine of angle 0 gives -0.
    const double expected[3][3] = {{1, 0, 0}, {-0.0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_SAME_DOUBLE(M[i][j], expected[i][j]) << i << j;
    TVector3 out;
    s.VectorTimesMatrix(TVector3{-0.0, 2.5, -0.0}, M, out);
    // the sums start from +0, so -0 comes out +0
    EXPECT_SAME_DOUBLE(out.x, 0.0);
    EXPECT_SAME_DOUBLE(out.y, 2.5);
    EXPECT_SAME_DOUBLE(out.z, 0.0);
}

// This double lies just below pi / 2, so its cosine is about 6.1e-17 and not 0. Vectors multiply
// as rows from the left: (1, 0, 0) picks out the first row of M and (0, 1, 0) the second, so a
// positive angle turns x towards y.
TEST(RotationMatrix, QuarterTurnKeepsATinyCosine)
{
    TDrawingSurface s;
    TMatrix3 M;
    s.RotationMatrix(M, 1.5707963267948966);
    EXPECT_SAME_DOUBLE(M[0][1], 1.0);
    EXPECT_SAME_DOUBLE(M[0][0], 6.123233995736766e-17);
    TVector3 out;
    s.VectorTimesMatrix(TVector3{1, 0, 0}, M, out);
    EXPECT_SAME_DOUBLE(out.x, M[0][0]);
    EXPECT_SAME_DOUBLE(out.y, 1.0);
    s.VectorTimesMatrix(TVector3{0, 1, 0}, M, out);
    EXPECT_SAME_DOUBLE(out.x, -1.0);
    EXPECT_SAME_DOUBLE(out.y, M[0][0]);
}

// The angle is the double just above pi / 3, so its cosine falls short of one half, by two steps
// of 2^-54.
TEST(RotationMatrix, SixtyDegrees)
{
    TDrawingSurface s;
    TMatrix3 M;
    s.RotationMatrix(M, 1.0471975511965979);
    EXPECT_SAME_DOUBLE(M[0][0], 0.5 - 0x1p-53); // printed 0.4999999999999999
    EXPECT_SAME_DOUBLE(M[0][1], 0.8660254037844387);
    EXPECT_SAME_DOUBLE(M[1][0], -0.8660254037844387);
    EXPECT_SAME_DOUBLE(M[1][1], 0.5 - 0x1p-53);
}

// By hand: x = 1.0032 * 0.5 - 0.5032 * 0.8660 = 0.0658, which maps to 41.53 and rounds to column
// 42; y = 1.0032 * 0.8660 + 0.5032 * 0.5 = 1.1204, which maps to 215.56 and rounds to row 216.
TEST_F(ProgramWindow, SixtyDegreesCarriesPixel188_312To42_216)
{
    TMatrix3 M;
    s.RotationMatrix(M, 1.0471975511965979);
    const TVector3 v{s.PixelToWorldX(188), s.PixelToWorldY(312), 0};
    EXPECT_SAME_DOUBLE(v.x, 1.0032);
    EXPECT_SAME_DOUBLE(v.y, 0.5032);
    TVector3 out;
    s.VectorTimesMatrix(v, M, out);
    EXPECT_SAME_DOUBLE(out.x, 0.0658160168156704);
    EXPECT_SAME_DOUBLE(out.y, 1.1203966850765488);
    EXPECT_SAME_DOUBLE(out.z, 0.0);
    EXPECT_EQ(s.WorldToPixelX(out.x), 42);
    EXPECT_EQ(s.WorldToPixelY(out.y), 216);

    // the output may be the input's own variable
    TVector3 same = v;
    // The second component still needs the old x, so the input has to be kept apart before the
    // output is written.
    s.VectorTimesMatrix(same, M, same);
    EXPECT_SAME_DOUBLE(same.x, out.x);
    EXPECT_SAME_DOUBLE(same.y, out.y);
}

// From 2^63 in magnitude on, sine and cosine both count as 0. The matrix then no longer turns but
// flattens: x and y become 0, z is kept, and the point lands on the origin's pixel (31, 391).
TEST_F(ProgramWindow, FromTwoToThe63SineAndCosineAreZero)
{
    TMatrix3 M;
    for (double a : {0x1p63, -0x1p63, 1e21, 1e300}) {
        s.RotationMatrix(M, a);
        const double expected[3][3] = {{0, 0, 0}, {-0.0, 0, 0}, {0, 0, 1}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_SAME_DOUBLE(M[i][j], expected[i][j]) << a << " " << i << j;
        TVector3 out;
        s.VectorTimesMatrix(TVector3{1.7, -0.3, 0.25}, M, out);
        EXPECT_EQ(out.x, 0);
        EXPECT_EQ(out.y, 0);
        EXPECT_SAME_DOUBLE(out.z, 0.25);
        EXPECT_EQ(s.WorldToPixelX(out.x), 31);
        EXPECT_EQ(s.WorldToPixelY(out.y), 391);
    }
    // just below 2^63 the sine is computed
    s.RotationMatrix(M, 0x1p63 - 1024);
    EXPECT_NE(M[0][0], 0);
}

// Sine and cosine must both succeed before the first element is stored; an early store would
// replace one of the 7s.
TEST(RotationMatrix, InfiniteAngleWritesNothing)
{
    TDrawingSurface s;
    TMatrix3 M;
    for (auto &row : M.M)
        for (double &e : row)
            e = 7;
    EXPECT_MATH_ERROR(s.RotationMatrix(M, kInf), MathFault::InvalidOperation);
    EXPECT_MATH_ERROR(s.RotationMatrix(M, -kInf), MathFault::InvalidOperation);
    for (auto &row : M.M)
        for (double e : row)
            EXPECT_EQ(e, 7);
}

TEST(VectorTimesMatrix, FailureKeepsFinishedComponentsAndPartialSum)
{
    TDrawingSurface s;
    TMatrix3 M;
    M.M[0][0] = 1;
    M.M[1][0] = 0;
    M.M[0][1] = 3;
    M.M[1][1] = 2;
    M.M[2][2] = 1;
    // Out.x = 1 * 1 + DBL_MAX * 0 = 1; Out.y = 0 + 1 * 3 = 3, then
    // 3 + DBL_MAX * 2 overflows the store: Out.y keeps the partial sum 3.
    TVector3 out{9, 9, 9};
    EXPECT_MATH_ERROR(s.VectorTimesMatrix(TVector3{1, DBL_MAX, 0}, M, out), MathFault::Overflow);
    EXPECT_SAME_DOUBLE(out.x, 1.0);
    EXPECT_SAME_DOUBLE(out.y, 3.0);
    // z reads 0 and not 9 although y failed, because the components are cleared before the sums
    // start.
    EXPECT_SAME_DOUBLE(out.z, 0.0);

    TMatrix3 zero;
    out = TVector3{9, 9, 9};
    // The first product is infinity times 0, which is invalid, so x stays at its cleared 0.
    EXPECT_MATH_ERROR(s.VectorTimesMatrix(TVector3{kInf, 0, 0}, zero, out), MathFault::InvalidOperation);
    EXPECT_SAME_DOUBLE(out.x, 0.0);
    EXPECT_SAME_DOUBLE(out.y, 0.0);
}

} // namespace

namespace {

struct StorageSeen {
    const void *storage = nullptr;
    std::size_t bytes = 0;
    int calls = 0;
};
StorageSeen seen;

// The callback receives no context, so it records into a global. The old call count is read before
// the record is replaced.
void Note(void *storage, std::size_t bytes)
{
    seen = StorageSeen{storage, bytes, seen.calls + 1};
}

} // namespace

// The advice hears of a raster's storage as it is made, and of a copy's;
// the pixels are what they are without it.
TEST(Raster, StorageAdviceHearsOfEveryNewStorage)
{
    seen = {};
    SetRasterStorageAdvice(Note);
    TRaster r;
    r.SetSize(101, 40);
    ASSERT_EQ(1, seen.calls);
    EXPECT_EQ(r.Bits(), seen.storage);
    // The storage may be larger than the pixels, which take 40 rows of 304 bytes: 101 * 3 = 303,
    // padded to 304.
    EXPECT_GE(seen.bytes, r.SizeInBytes());
    const TRaster copy = r;
    // The advice is global, so it is withdrawn here; the raster sized afterwards must leave the
    // count at 2.
    SetRasterStorageAdvice(nullptr);
    ASSERT_EQ(2, seen.calls);
    EXPECT_EQ(copy.Bits(), seen.storage);
    // Nothing cleared r, so the white of its last pixel comes from SetSize and was carried over by
    // the copy.
    EXPECT_TRUE(IsWhitePixel(copy.ScanLine(39) + 3 * 100));
    TRaster unadvised;
    unadvised.SetSize(10, 10);
    EXPECT_EQ(2, seen.calls);
}
