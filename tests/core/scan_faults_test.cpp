// The faults of the scan methods, counted the same way for every method:
// on small fixtures where every count is known, and on the program's picture
// against the scan's own history.
#include "core/command.h"
#include "core/scanfaults.h"
#include "core/scanhistory.h"
#include "fakehost.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace rotation;
using rotation::testing::FakeHost;

namespace {

TRaster Picture(int w, int h, std::initializer_list<TPoint> ink)
{
    TRaster r;
    r.SetSize(w, h);
    std::memset(r.Bits(), 255, r.SizeInBytes());
    for (TPoint p : ink)
        std::memset(r.ScanLine(p.Y) + 3 * p.X, 0, 3);
    return r;
}

// A 4 x 2 picture: the exact rotation covers (0,0) fully, (1,0) by half,
// (2,0) by a hair less than half; the method paints (1,0) twice from (0,1),
// (2,0) from (1,1), and reads nothing from (3,1), whose point falls outside.
TEST(Faults, EachCountOnAFixture)
{
    const TRaster before = Picture(4, 2, {{0, 1}, {1, 1}, {3, 1}});
    TPixelGrid exact(4, 2);
    exact.At(0, 0) = 1.0;
    exact.At(1, 0) = 0.5;
    exact.At(2, 0) = 0.49999999999999994;
    TMethodInk ink(4, 2);
    ink.Rotating({0, 1});
    ink.Plotted({1, 0}, true, false);
    ink.Rotating({0, 1});
    ink.Plotted({1, 0}, true, true);
    ink.Reads({1, 1});
    ink.Plotted({2, 0}, true, false);
    ink.Rotating({3, 1});
    ink.Plotted({9, -4}, false, false);
    const TScanFaults f = CountFaults(exact, ink.Painted(), before, ink);
    EXPECT_EQ(f.Missed, 1);              // (0,0)
    EXPECT_EQ(f.Extra, 1);               // (2,0)
    EXPECT_EQ(f.WrittenMoreThanOnce, 1); // (1,0)
    EXPECT_EQ(f.LostSources, 1);         // (3,1)

    // An area method's ink: covered at half is inked, a hair below is not.
    TPixelGrid area(4, 2);
    area.At(0, 0) = 0.5;
    area.At(1, 0) = 0.49999999999999994;
    const TScanFaults g = CountFaults(exact, area, before, ink);
    EXPECT_EQ(g.Missed, 1); // (1,0)
    EXPECT_EQ(g.Extra, 0);
}

// The program's scan as its history records it: the pixels written twice
// and the sources of the text whose point fell outside are the history's;
// the shears write no pixel twice.
// The program's picture scanned by a method, heard by the faults' observer.
struct TScanned {
    TDrawingSurface s;
    TRaster before;
    TMethodInk ink{500, 500};
    TScanFaults faults;

    TScanned(const char *entry, TScanMethod method, TScanObserver *also = nullptr)
    {
        s.SetDrawingSize(500, 500);
        s.Canvas.Font = StartupTextFont();
        FakeHost host(s);
        host.onScanStart = [this] { before = s.Bitmap; };
        RunRotation(s, entry, host, also ? also : &ink, method);
        faults = CountFaults(TPixelGrid(500, 500), ink.Painted(), before, ink);
    }
};

TEST(Faults, WrittenTwiceAndLostAsTheScansRecordThem)
{
    for (const char *entry : {"60", "-10"}) {
        TScanHistory history(500, 500);
        const TScanned record(entry, TScanMethod::Forward, &history);
        const TScanned counted(entry, TScanMethod::Forward);
        EXPECT_EQ(counted.faults.WrittenMoreThanOnce, history.Counts().WrittenMoreThanOnce) << entry;
        long outside = 0;
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 500; ++x)
                outside += !IsWhitePixel(counted.before.ScanLine(y) + 3 * x) &&
                           history.Fate(TPoint{x, y}) == TScanHistory::TFate::Outside;
        EXPECT_EQ(counted.faults.LostSources, outside) << entry;
    }
    const TScanned shear("60", TScanMethod::Shear);
    EXPECT_EQ(shear.faults.WrittenMoreThanOnce, 0);
    EXPECT_GT(shear.faults.LostSources, 0); // the end of the first line leaves the picture at 60
}

// The round trip: the shears restore every pixel that stays inside, the
// program's scan loses some and adds some, each counted against the picture
// before the scan.
TEST(Faults, RoundTripOfTheCopyAlone)
{
    // A block of ink near the origin's pixel (31, 391), inside at any angle.
    TRaster start = Picture(500, 500, {});
    for (int y = 370; y < 410; ++y)
        for (int x = 20; x < 60; ++x)
            if ((x * 7 + y * 3) % 5 != 0)
                std::memset(start.ScanLine(y) + 3 * x, 0, 3);
    struct Row {
        TScanMethod method;
        bool exact;
    };
    for (const Row &row : {Row{TScanMethod::Shear, true}, Row{TScanMethod::Forward, false}}) {
        TDrawingSurface s;
        s.SetDrawingSize(500, 500);
        FakeHost host(s);
        TRotationAngle angle;
        host.onScanStart = [] {};
        TMethodInk ink(500, 500);
        RunRotation(s, "30", host, &ink, row.method, &start);
        angle.Degrees = 30;
        angle.Radians = DegreesToRadians(30);
        TRaster back;
        const TRoundTrip r = RoundTrip(row.method, angle, ink.Painted(), start, &back);
        long inked = 0;
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 500; ++x)
                inked += !IsWhitePixel(start.ScanLine(y) + 3 * x);
        EXPECT_EQ(r.Restored + r.Lost, inked);
        if (row.exact) {
            EXPECT_EQ(r.Lost, 0);
            EXPECT_EQ(r.Added, 0);
            EXPECT_EQ(std::memcmp(back.Bits(), start.Bits(), start.SizeInBytes()), 0);
        } else {
            EXPECT_GT(r.Lost + r.Added, 0);
        }
    }
}

} // namespace
