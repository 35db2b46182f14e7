#include "core/command.h"
#include "core/forwardscan.h"
#include "core/fpu_x87.h"
#include "entries.h"
#include "exact.h"
#include "extended.h"
#include "fakehost.h"

#include <cmath>
#include <set>
#include <utility>
#include <vector>

using namespace rotation;
using rotation::testing::FakeHost;
using rotation::testing::TEntryOutcome;
using rotation::testing::TEntryRow;

namespace {

using Pixels = std::vector<std::uint8_t>;

Pixels Snapshot(const TDrawingSurface &s)
{
    return Pixels(s.Bitmap.Bits(), s.Bitmap.Bits() + s.Bitmap.SizeInBytes());
}

bool NonWhite(const Pixels &p, int stride, int x, int y)
{
    const std::uint8_t *q = &p[y * stride + 3 * x];
    return q[0] < 255 || q[1] < 255 || q[2] < 255;
}

bool DarkRed(const Pixels &p, int stride, int x, int y)
{
    const std::uint8_t *q = &p[y * stride + 3 * x];
    return q[0] == 0 && q[1] == 0 && q[2] == 200;
}

// Counts what the scan does: rotations, and rotations of pixels that a plot
// of the same scan had written (the copies of copies).
class Recorder : public TScanObserver {
public:
    void Rotating(TPoint p) override
    {
        ++rotated;
        if (plotted.count({p.X, p.Y}))
            ++rotatedAgain;
    }
    void Plotted(TPoint t, bool inside, bool) override
    {
        if (inside)
            plotted.insert({t.X, t.Y});
        else
            ++dropped;
    }
    std::set<std::pair<int, int>> plotted;
    int rotated = 0;
    int rotatedAgain = 0;
    int dropped = 0;
};

class Command : public ::testing::Test {
protected:
    void SetUp() override
    {
        s.SetDrawingSize(500, 500);
        s.ClearImage(255, 255, 255);
        s.Canvas.Font = StartupTextFont();
        host.onScanStart = [this] { before = Snapshot(s); };
    }

    void Run(const std::string &text) { RunRotation(s, text, host, &recorder); }

    // Where the core's own mapping sends every non-white pixel of `before`.
    std::set<std::pair<int, int>> ForwardImages(double degrees)
    {
        TMatrix3 M;
        s.RotationMatrix(M, DegreesToRadians(degrees));
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 500; ++x)
                if (NonWhite(before, 1500, x, y)) {
                    TVector3 t;
                    s.VectorTimesMatrix(TVector3{s.PixelToWorldX(x), s.PixelToWorldY(y), 0}, M, t);
                    out.insert({s.WorldToPixelX(t.x), s.WorldToPixelY(t.y)});
                }
        return out;
    }

    int CountDarkRed() const
    {
        const Pixels now = Snapshot(s);
        int n = 0;
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 500; ++x)
                n += DarkRed(now, 1500, x, y);
        return n;
    }

    TDrawingSurface s;
    FakeHost host{s};
    Recorder recorder;
    Pixels before;
};

TEST_F(Command, SixtyWritesTheTextAtItsPixelsThenDrainsThenScansEveryRow)
{
    Run("60");
    ASSERT_EQ(host.texts.size(), 2u);
    EXPECT_EQ(host.texts[0].x, 156);
    EXPECT_EQ(host.texts[0].y, 278);
    EXPECT_EQ(host.texts[0].text, "Ot\u00e1\u010den\u00ed");
    EXPECT_EQ(host.texts[1].x, 156);
    EXPECT_EQ(host.texts[1].y, 367);
    EXPECT_EQ(host.texts[1].text, " p\u00edsma");
    EXPECT_EQ(host.log, "TTPSR");
    ASSERT_EQ(host.rows.size(), 500u);
    for (int r = 0; r < 500; ++r)
        ASSERT_EQ(host.rows[r], r);
    EXPECT_SAME_DOUBLE(s.YMin, -0.7);
    EXPECT_SAME_DOUBLE(s.XMin, -0.2);
    EXPECT_SAME_DOUBLE(s.XMax, 3.0);
    EXPECT_SAME_DOUBLE(s.YMax, 2.5);
    EXPECT_SAME_DOUBLE(s.SourcePoint.z, 0.0);
    EXPECT_EQ(s.Canvas.PenWidth, 1);
}

TEST_F(Command, SixtyBuildsTheRotatedCopyOnceAboveTheScan)
{
    Run("60");
    const std::set<std::pair<int, int>> images = ForwardImages(60);
    const Pixels after = Snapshot(s);
    int red = 0;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x) {
            if (DarkRed(after, 1500, x, y)) {
                ++red;
                EXPECT_TRUE(images.count({x, y})) << x << "," << y << " is red but no image";
            } else {
                // everything else is as before the scan
                ASSERT_EQ(NonWhite(after, 1500, x, y), NonWhite(before, 1500, x, y)) << x << "," << y;
            }
        }
    EXPECT_GT(red, 100);
    EXPECT_EQ(recorder.rotatedAgain, 0);
    EXPECT_EQ(static_cast<std::size_t>(red), recorder.plotted.size());
}

// The entries of entries.h, a row each: the run of the row's entry, with the
// text in the row's colour.
class Entry : public Command, public ::testing::WithParamInterface<TEntryRow> {
protected:
    void SetUp() override
    {
        Command::SetUp();
        if (GetParam().whiteText)
            s.Canvas.Font.Color = clWhite;
        Run(GetParam().entry);
    }
};

std::string RowName(const ::testing::TestParamInfo<TEntryRow> &info)
{
    return info.param.name;
}

class TextTurnsRedInPlace : public Entry {};

TEST_P(TextTurnsRedInPlace, WhenTheAngleIsZero)
{
    const Pixels after = Snapshot(s);
    int inked = 0;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x)
            if (NonWhite(before, 1500, x, y)) {
                ++inked;
                ASSERT_TRUE(DarkRed(after, 1500, x, y)) << x << "," << y;
            } else {
                ASSERT_FALSE(NonWhite(after, 1500, x, y)) << x << "," << y;
            }
    EXPECT_GT(inked, 0);
}

INSTANTIATE_TEST_SUITE_P(Entries, TextTurnsRedInPlace,
                         ::testing::ValuesIn(EntryRows(TEntryOutcome::TextTurnsRedInPlace)), RowName);

class OnlyTheTextStays : public Entry {};

TEST_P(OnlyTheTextStays, WhenTheCopyFallsOutsideThePicture)
{
    EXPECT_EQ(Snapshot(s), before);
    EXPECT_EQ(CountDarkRed(), 0);
    EXPECT_EQ(recorder.plotted.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Entries, OnlyTheTextStays,
                         ::testing::ValuesIn(EntryRows(TEntryOutcome::OnlyTheTextStays)), RowName);

class OnlyTheOriginTurnsRed : public Entry {};

TEST_P(OnlyTheOriginTurnsRed, WhereEverythingLandsOnTheOrigin)
{
    const Pixels after = Snapshot(s);
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x) {
            if (x == rotation::testing::kOriginPixelX && y == rotation::testing::kOriginPixelY)
                EXPECT_TRUE(DarkRed(after, 1500, x, y));
            else
                ASSERT_EQ(after[y * 1500 + 3 * x + 2], before[y * 1500 + 3 * x + 2]) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Entries, OnlyTheOriginTurnsRed,
                         ::testing::ValuesIn(EntryRows(TEntryOutcome::OnlyTheOriginTurnsRed)), RowName);

class PictureStaysWhite : public Entry {};

TEST_P(PictureStaysWhite, WhenNothingIsToBeRotated)
{
    for (std::uint8_t b : Snapshot(s))
        ASSERT_EQ(b, 255);
    EXPECT_EQ(recorder.rotated, 0);
}

INSTANTIATE_TEST_SUITE_P(Entries, PictureStaysWhite,
                         ::testing::ValuesIn(EntryRows(TEntryOutcome::PictureStaysWhite)), RowName);

TEST_F(Command, MinusTenRotatesCopiesAgain)
{
    Run("-10");
    EXPECT_GT(recorder.rotatedAgain, 0);
}

TEST_F(Command, MinusSixtyIsOnePartialCopy)
{
    Run("-60");
    EXPECT_GT(recorder.dropped, 0);
    EXPECT_GT(CountDarkRed(), 0);
    EXPECT_EQ(static_cast<std::size_t>(CountDarkRed()), recorder.plotted.size());
}

TEST_F(Command, BlankAfterMinusSixtyMeansPlusSixty)
{
    Run("-60 ");
    const Pixels plusSixty = Snapshot(s);
    Run("60");
    EXPECT_EQ(Snapshot(s), plusSixty);
}

TEST_F(Command, OverflowingAngleLeavesThePictureUntouched)
{
    Run("60");
    const Pixels earlier = Snapshot(s);
    host.Reset();
    EXPECT_MATH_ERROR(Run("1e400"), MathFault::Overflow);
    EXPECT_EQ(Snapshot(s), earlier);
    EXPECT_EQ(host.log, "");
}

TEST_F(Command, InfiniteAngleDrawsTheTextThenFailsBeforeTheScan)
{
    Run("60");
    host.Reset();
    EXPECT_MATH_ERROR(Run("1e6000"), MathFault::InvalidOperation);
    EXPECT_EQ(host.log, "TTP");
    EXPECT_EQ(CountDarkRed(), 0);
    const Pixels after = Snapshot(s);
    EXPECT_TRUE(NonWhite(after, 1500, 156 + 4, 278)); // the first bar of the text
}

TEST_F(Command, SystemTextColourIsDrawnAndRotated)
{
    s.Canvas.Font.Color = clWindowText;
    Run("60");
    EXPECT_GT(recorder.rotated, 0);
}

// A "Draw" queued at the drain runs whole, nested; the outer run then scans
// the picture that it left, so the nested copy is rotated once more.
TEST_F(Command, NestedRunAtTheDrainIsScannedAgain)
{
    Run("60");
    const Pixels single = Snapshot(s);

    TDrawingSurface t;
    t.SetDrawingSize(500, 500);
    t.Canvas.Font = StartupTextFont();
    FakeHost outer(t);
    FakeHost inner(t);
    outer.onDrain = [&] { RunRotation(t, "60", inner); };
    Recorder outerRec;
    RunRotation(t, "60", outer, &outerRec);
    EXPECT_EQ(inner.rows.size(), 500u);
    EXPECT_EQ(outer.rows.size(), 500u);
    // the outer scan went over the nested run's finished picture: the same
    // as scanning that picture once more
    TDrawingSurface u = s;
    FakeHost plain(u);
    TMatrix3 M;
    u.RotationMatrix(M, DegreesToRadians(60));
    ScanAndRotate(u, M, plain);
    EXPECT_EQ(Snapshot(t), Snapshot(u));
    // the nested copy's red pixels are non-white too and are rotated again
    EXPECT_GT(outerRec.rotated, recorder.rotated);
}

// The x87 unit at 53-bit precision would put WorldToPixelX(0.2) at column 62,
// not 63, and so draw other pixels: the command refuses to start, with the
// picture and the host untouched. The mpfr back end does not use the unit and
// draws the same picture whatever its setting.
#if ROTATION_HAVE_X87
TEST_F(Command, FiftyThreeBitPrecisionOfTheUnitIsCaught)
{
    Run("60");
    const Pixels sixty = Snapshot(s);
    host.Reset();
    const std::uint16_t normal = x87::ControlWord();
    x87::SetControlWord(static_cast<std::uint16_t>((normal & ~0x0300) | 0x0200)); // PC = 10: 53 bits
    if (std::string(ArithmeticName()) == "mpfr") {
        Run("60");
        x87::SetControlWord(normal);
        EXPECT_EQ(host.log, "TTPSR");
        EXPECT_EQ(Snapshot(s), sixty);
        return;
    }
    EXPECT_THROW(Run("-10"), EFloatingPointMode);
    x87::SetControlWord(normal);
    EXPECT_EQ(host.log, "");
    EXPECT_EQ(Snapshot(s), sixty);
    // the start's setting mends it
    x87::SetControlWord(static_cast<std::uint16_t>((normal & ~0x0300) | 0x0200));
    SetFloatingPointMode();
    EXPECT_EQ(x87::ControlWord(), normal);
    EXPECT_NO_THROW(CheckFloatingPointMode());
}

// The x87 back end refuses the unit's other roundings; the mpfr back end
// does not use the unit and goes on.
TEST(FloatingPointMode, RoundingOtherThanNearestIsCaughtWhereTheUnitIsUsed)
{
    const bool unitUsed = std::string(ArithmeticName()) == "x87";
    const std::uint16_t normal = x87::ControlWord();
    for (int rc : {0x0400, 0x0800, 0x0C00}) {
        x87::SetControlWord(static_cast<std::uint16_t>((normal & ~0x0C00) | rc));
        if (unitUsed)
            EXPECT_THROW(CheckFloatingPointMode(), EFloatingPointMode) << rc;
        else
            EXPECT_NO_THROW(CheckFloatingPointMode()) << rc;
        x87::SetControlWord(normal);
    }
    EXPECT_NO_THROW(CheckFloatingPointMode());
}
#endif

// MPFR keeps an exponent range for the whole thread; narrowed, the sine and
// cosine (and the mpfr back end's every operation) could underflow where the
// program's arithmetic does not.
TEST(FloatingPointMode, NarrowedMpfrExponentRangeIsCaught)
{
    const mpfr_exp_t emin = mpfr_get_emin();
    mpfr_set_emin(-100);
    EXPECT_THROW(CheckFloatingPointMode(), EFloatingPointMode);
    SetFloatingPointMode();
    EXPECT_NO_THROW(CheckFloatingPointMode());
    mpfr_set_emin(emin);
    EXPECT_NO_THROW(CheckFloatingPointMode());
}

// The error box's text, in the program and the page: a full stop after a
// message whose last byte sorts after "." ('.' is 0x2E).
TEST(ErrorBoxText, EndsWithAFullStopAfterACharacterThatSortsAfterThePoint)
{
    struct Case {
        const char *name, *message, *text;
    };
    for (const Case &c :
         {Case{"overflow", "Floating point overflow", "Floating point overflow."}, Case{"empty", "", ""},
          Case{"ends with a point", "Done.", "Done."}, Case{"ends with !, below the point", "Stop!", "Stop!"},
          Case{"ends with a letter", "abc", "abc."}, Case{"ends with a slash, just after the point", "a/", "a/."},
          Case{"ends with a hyphen, just before the point", "a-", "a-"},
          Case{"ends with a digit", "line 5", "line 5."}, Case{"ends with a blank", "x ", "x "}})
        EXPECT_EQ(ErrorBoxText(c.message), c.text) << c.name;
}

TEST(DegreesToRadians, SixtyIsTheDoubleNearestPiOverThree)
{
    EXPECT_SAME_DOUBLE(DegreesToRadians(60), 1.0471975511965979);
    EXPECT_NE(DegreesToRadians(60), 60 * 3.141592653589793 / 180);
}

TEST(DegreesToRadians, PiAndOneOver180AreTheNearestExtendedValues)
{
    EXPECT_SAME_EXTENDED(Extended::FromBits(kOneOver180Bits), Div(1, 180));
    EXPECT_SAME_EXTENDED(
        Extended::FromBits(kPiBits),
        rotation::testing::CorrectlyRounded("3.14159265358979323846264338327950288419716939937510582"));
    EXPECT_TRUE(std::isinf(DegreesToRadians(std::numeric_limits<double>::infinity())));
}

// The page in a browser shows the picture between parts of the scan: the
// parts must leave what one scan leaves, pixels and fields, whatever the cut.
TEST(Scan, InPartsLeavesWhatOneScanLeaves)
{
    struct Case {
        const char *angle;
        std::vector<int> cuts; // the rows where a part ends
    };
    for (const Case &c : {Case{"60", {1, 2, 250, 499, 500}}, Case{"-10", {7, 300, 500}}, Case{"0", {500}},
                          Case{"1e21", {100, 200, 300, 400, 500}}}) {
        SCOPED_TRACE(c.angle);
        TDrawingSurface whole, parts;
        for (TDrawingSurface *s : {&whole, &parts}) {
            s->SetDrawingSize(500, 500);
            s->ClearImage(255, 255, 255);
            s->Canvas.Font = StartupTextFont();
        }
        FakeHost wholeHost(whole), partsHost(parts);
        RunRotation(whole, c.angle, wholeHost);
        const TMatrix3 M = PrepareRotation(parts, c.angle, partsHost);
        int first = 0;
        for (int end : c.cuts) {
            ScanRows(parts, M, first, end, partsHost);
            first = end;
        }
        EXPECT_EQ(Snapshot(whole), Snapshot(parts));
        EXPECT_EQ(partsHost.rows, wholeHost.rows);
        EXPECT_EQ(whole.LinePtr - whole.Bitmap.Bits(), parts.LinePtr - parts.Bitmap.Bits());
        EXPECT_EQ(whole.Red, parts.Red);
        EXPECT_EQ(whole.Green, parts.Green);
        EXPECT_EQ(whole.Blue, parts.Blue);
        for (auto [a, b] :
             {std::pair{whole.SourcePoint, parts.SourcePoint}, {whole.TargetPoint, parts.TargetPoint}}) {
            EXPECT_SAME_DOUBLE(a.x, b.x);
            EXPECT_SAME_DOUBLE(a.y, b.y);
            EXPECT_SAME_DOUBLE(a.z, b.z);
        }
    }
}

TEST(Scan, EmptyPictureScansNothing)
{
    TDrawingSurface s;
    FakeHost host(s);
    TMatrix3 M;
    s.RotationMatrix(M, 1.0);
    ScanAndRotate(s, M, host);
    EXPECT_TRUE(host.rows.empty());
}

} // namespace
