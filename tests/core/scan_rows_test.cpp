// The picture after any row of a scan, and its pixels explained as of that
// row: held against the whole scan stopped there (the plain model of the
// forward scan, and the command's own scan shown after that row for every
// method of the table), stepped on and back in any order.
#include "core/command.h"
#include "core/explainedpicture.h"
#include "core/explanationwords.h"
#include "core/scanrows.h"
#include "fakehost.h"
#include "plainscan.h"
#include "whitesurface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rotation;
using rotation::testing::Bytes;
using rotation::testing::FakeHost;
using rotation::testing::ReferenceScan;
using rotation::testing::WhiteSurface;

namespace {

constexpr int kSize = 500;

// The surface just before the scan, and the plan the command made for it.
struct Prepared {
    TDrawingSurface atScan;
    TScanPlan plan;
};

Prepared Prepare(const char *entry, TScanMethod method)
{
    Prepared p{WhiteSurface(kSize), {}};
    FakeHost host(p.atScan);
    p.plan = PrepareScan(p.atScan, entry, host, method);
    return p;
}

// Ends a scan once it has done `rows` rows.
struct Stopped {};
class StopAfter final : public TCommandHost {
public:
    explicit StopAfter(int rows) : rows_(rows) {}
    void TextOut(int, int, const std::string &) override {}
    void ProcessMessages() override {}
    void RowFinished(int row) override
    {
        if (row + 1 == rows_)
            throw Stopped{};
    }

private:
    int rows_;
};

// The plain model of the forward scan stopped after `rows` rows, with its
// history up to there.
TDrawingSurface ModelAfter(const Prepared &p, int rows, TScanHistory *history = nullptr)
{
    TDrawingSurface s = p.atScan;
    if (rows == 0)
        return s;
    StopAfter host(rows);
    try {
        ReferenceScan(s, p.plan.Matrix, host, history);
    } catch (const Stopped &) {
    }
    return s;
}

// The command's whole scan, the picture it showed after `rows` rows.
std::vector<std::uint8_t> ShownAfter(const char *entry, TScanMethod method, int rows)
{
    TDrawingSurface s = WhiteSurface(kSize);
    struct Host final : FakeHost {
        using FakeHost::FakeHost;
        void RowFinished(int row) override
        {
            if (row + 1 == rows)
                shown = Bytes(surface->Bitmap);
        }
        const TDrawingSurface *surface = nullptr;
        int rows = 0;
        std::vector<std::uint8_t> shown;
    } host(s);
    host.surface = &s;
    host.rows = rows;
    host.onScanStart = [&] {
        if (rows == 0)
            host.shown = Bytes(s.Bitmap);
    };
    RunRotation(s, entry, host, nullptr, method);
    return host.shown;
}

// Before the scan, the first rows, before the text, in it, the last rows.
const int kRows[] = {0, 1, 137, 302, 303, 350, 499, kSize};

// The forward scan's replay is the plain model stopped at the row, byte for
// byte, wherever it comes from (on from a lower row, back from a higher).
TEST(ScanRows, ForwardIsThePlainModelStoppedAtTheRow)
{
    for (const char *entry : {"60", "-10"}) {
        const Prepared p = Prepare(entry, TScanMethod::Forward);
        TScanRows rows(p.atScan, p.plan);
        for (const int order : {1, -1})
            for (std::size_t i = 0; i < std::size(kRows); ++i) {
                const int n = kRows[order > 0 ? i : std::size(kRows) - 1 - i];
                ASSERT_EQ(rows.GoTo(n), n);
                ASSERT_EQ(Bytes(rows.Picture()), Bytes(ModelAfter(p, n).Bitmap)) << entry << " after " << n;
            }
    }
}

// Every method: the picture after the row is the one the command's own scan
// showed after it.
TEST(ScanRows, EveryMethodIsItsScanShownAfterTheRow)
{
    for (const TMethod &method : Methods())
        for (const char *entry : {"60", "-10"}) {
            const Prepared p = Prepare(entry, method.Id);
            TScanRows rows(p.atScan, p.plan);
            for (const int n : {kSize, 0, 303, 302, 1, 350, 499}) {
                ASSERT_EQ(rows.GoTo(n), n);
                ASSERT_EQ(Bytes(rows.Picture()), ShownAfter(entry, method.Id, n))
                    << method.Name << " " << entry << " after " << n;
            }
        }
}

// Steps on and back over the same rows give the same bytes; the ends clamp.
TEST(ScanRows, BackAndForthGivesTheSameBytes)
{
    const Prepared p = Prepare("-10", TScanMethod::Forward);
    TScanRows rows(p.atScan, p.plan);
    rows.GoTo(350);
    const auto at350 = Bytes(rows.Picture());
    EXPECT_EQ(rows.StepForward(), 351);
    const auto at351 = Bytes(rows.Picture());
    EXPECT_NE(at351, at350);
    EXPECT_EQ(rows.StepBack(), 350);
    EXPECT_EQ(Bytes(rows.Picture()), at350);
    EXPECT_EQ(rows.StepBack(), 349);
    EXPECT_EQ(rows.StepForward(), 350);
    EXPECT_EQ(Bytes(rows.Picture()), at350);
    EXPECT_EQ(rows.StepForward(), 351);
    EXPECT_EQ(Bytes(rows.Picture()), at351);
    EXPECT_EQ(rows.GoTo(kSize + 7), kSize);
    EXPECT_EQ(rows.StepForward(), kSize);
    EXPECT_EQ(rows.GoTo(-3), 0);
    EXPECT_EQ(rows.StepBack(), 0);
    EXPECT_EQ(Bytes(rows.Picture()), Bytes(p.atScan.Bitmap));
}

std::vector<TPoint> From(const std::vector<TCarriedPoint> &chain)
{
    std::vector<TPoint> points;
    for (const TCarriedPoint &c : chain)
        points.push_back(c.From);
    return points;
}

bool Same(const std::vector<TPoint> &a, const std::vector<TPoint> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].X != b[i].X || a[i].Y != b[i].Y)
            return false;
    return true;
}

// How many writes each pixel had, row by row.
std::vector<int> WritesTo(const TScanHistory &h)
{
    std::vector<int> writes(kSize * kSize, 0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (h.Fate(TPoint{x, y}) == TScanHistory::TFate::Landed) {
                const TPoint t = h.Target(TPoint{x, y});
                ++writes[t.Y * kSize + t.X];
            }
    return writes;
}

// A pixel explained as of the row: its writes so far and its chain as it
// stood, those of the plain model's history stopped there. At -10 the scan
// first reads a pixel it wrote in row 302; after it some chains are not yet
// those of the finished picture.
TEST(ScanRows, ExplainsAPixelAsOfTheRow)
{
    const Prepared p = Prepare("-10", TScanMethod::Forward);
    TScanHistory whole(kSize, kSize);
    ModelAfter(p, kSize, &whole);
    const std::vector<int> finished = WritesTo(whole);
    TScanRows rows(p.atScan, p.plan);
    bool chainMovedOn = false;
    int highest = 0;
    for (const int n : {303, 290, 340, kSize}) {
        rows.GoTo(n);
        TScanHistory model(kSize, kSize);
        ModelAfter(p, n, &model);
        const std::vector<int> writes = WritesTo(model);
        TExplainedPicture explained(rows);
        ASSERT_TRUE(explained.Facts().ScanStarted);
        // A few of the pixels written by then or in the end, and those
        // written by then that later rows write again.
        for (std::size_t i = 0; i < writes.size(); ++i) {
            const bool changes = writes[i] > 0 && writes[i] != finished[i];
            if (!(changes ? i % 3 == 0 : finished[i] > 0 && i % 41 == 0))
                continue;
            const TPoint pixel{static_cast<int>(i % kSize), static_cast<int>(i / kSize)};
            const TPixelExplanation e = explained.Explainer().Explain(pixel);
            ASSERT_TRUE(Same(e.Writers, model.Writers(pixel))) << n << " at " << pixel.X << "," << pixel.Y;
            ASSERT_TRUE(Same(From(e.Chain), model.Chain(pixel))) << n << " at " << pixel.X << "," << pixel.Y;
            for (const TPoint w : e.Writers)
                ASSERT_LT(w.Y, n);
            chainMovedOn |= changes && !e.Chain.empty();
            highest = std::max(highest, e.Generation());
        }
    }
    EXPECT_TRUE(chainMovedOn);
    EXPECT_GE(highest, 2); // copies of copies: the copy was read again
}

// At the last row the picture held by the rows is the finished one, and every
// pixel of it reads as the whole scan's explanation does, word for word: a
// hole's point turned back by the angle's radians, not by none.
TEST(ScanRows, TheLastRowExplainsAsTheWholeScan)
{
    const Prepared p = Prepare("-10", TScanMethod::Forward);
    TScanRows rows(p.atScan, p.plan);
    ASSERT_EQ(rows.GoTo(kSize), kSize);
    TLastDraw last;
    last.ScanStarting(p.atScan.Bitmap, p.plan.Matrix, p.plan.Angle);
    last.Ended("", true);
    TExplainedPicture whole(rows.Surface(), last);
    TExplainedPicture held(rows);
    int holes = 0;
    for (int y = 0; y < kSize; y += 17)
        for (int x = 0; x < kSize; x += 13) {
            const TPoint pixel{x, y};
            const TPixelExplanation a = whole.Explainer().Explain(pixel);
            const TPixelExplanation b = held.Explainer().Explain(pixel);
            ASSERT_EQ(ExplanationText(b, held.Facts()), ExplanationText(a, whole.Facts())) << x << "," << y;
            ASSERT_EQ(ExplanationReason(b, held.Facts()), ExplanationReason(a, whole.Facts())) << x << "," << y;
            holes += a.TurnedBack.To.X != x || a.TurnedBack.To.Y != y;
        }
    EXPECT_GT(holes, 0);
    EXPECT_EQ(held.Totals(), whole.Totals());
}

// Where the writes of a row landed, and the count of pixels written so far.
TEST(ScanRows, RowWritesAndTheStatus)
{
    const Prepared p = Prepare("60", TScanMethod::Forward);
    TScanRows rows(p.atScan, p.plan);
    EXPECT_EQ(ScanRowStatus(rows), "row 0 of 500: 0 pixels written");
    rows.GoTo(kSize);
    const TScanHistory &h = rows.History();
    std::vector<bool> written(kSize * kSize, false);
    long count = 0;
    for (int y = 0; y < kSize; ++y)
        for (const TPoint t : rows.RowWrites(y)) {
            count += !written[t.Y * kSize + t.X];
            written[t.Y * kSize + t.X] = true;
        }
    EXPECT_EQ(count, rows.PixelsWritten());
    EXPECT_GT(count, 1000);
    EXPECT_EQ(h.Counts().Writes, [&] {
        long writes = 0;
        for (int y = 0; y < kSize; ++y)
            writes += static_cast<long>(rows.RowWrites(y).size());
        return writes;
    }());
    std::string grouped = std::to_string(count);
    grouped.insert(grouped.size() - 3, " ");
    EXPECT_EQ(ScanRowStatus(rows), "row 500 of 500: " + grouped + " pixels written");
    rows.GoTo(10);
    EXPECT_TRUE(rows.RowWrites(10).empty()); // not done yet
}

// A method without a history: a pixel of a row not yet scanned says so.
TEST(ScanRows, AMethodWithoutHistoryExplainsARowNotYetScanned)
{
    const Prepared p = Prepare("60", TScanMethod::Inverse);
    TScanRows rows(p.atScan, p.plan);
    rows.GoTo(200);
    const TMethodExplanation later = rows.ExplainMethod(TPoint{10, 200});
    EXPECT_EQ(later.Words.find("Not painted yet"), 0u) << later.Words;
    const TMethodExplanation done = rows.ExplainMethod(TPoint{10, 199});
    EXPECT_EQ(done.Words, ExplainMethodPixel(rows.Surface(), rows.Picture(), rows.Plan(), TPoint{10, 199}).Words);
    long changed = 0;
    for (int y = 0; y < 200; ++y)
        changed += static_cast<long>(rows.RowWrites(y).size());
    EXPECT_EQ(changed, rows.PixelsWritten());
    EXPECT_GT(changed, 0);
}

// A scan that fails in a row stops there, as the whole scan does, the pixels
// before the fault painted; the rows before it stay reachable.
TEST(ScanRows, AFaultStopsTheScanInItsRow)
{
    TDrawingSurface start;
    start.SetDrawingSize(16, 16);
    start.ClearImage(255, 255, 255);
    // So narrow a world window that a rotated point's column is beyond the
    // int32 range: the first pixel rotated, in row 3, fails.
    start.SetWorldWindow(0, 1e-300, 0, 16);
    start.PutPixelRGB(TPoint{5, 3}, 0, 0, 0);
    TScanPlan plan;
    start.RotationMatrix(plan.Matrix, DegreesToRadians(30));
    TScanRows rows(start, plan);
    EXPECT_EQ(rows.GoTo(16), 3);
    EXPECT_EQ(rows.Failure(), kInvalidOpMessage);
    TPoint failed;
    ASSERT_TRUE(rows.History().FailedAt(failed));
    EXPECT_EQ(failed.X, 5);
    EXPECT_EQ(failed.Y, 3);
    EXPECT_EQ(rows.StepForward(), 3);
    EXPECT_EQ(rows.GoTo(2), 2);
    EXPECT_FALSE(rows.Failed());
    EXPECT_EQ(Bytes(rows.Picture()), Bytes(start.Bitmap));
    EXPECT_EQ(rows.GoTo(9), 3);
    EXPECT_TRUE(rows.Failed());
}

} // namespace
