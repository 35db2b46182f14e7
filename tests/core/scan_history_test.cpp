// The history of a scan and the explanation of one pixel, against the plain
// scan kept the plain way: every write appended to its pixel's list as it
// happens, and for every read the pixel's last writer at that moment. The
// history keeps only where each point landed and works the rest out; on each
// picture and angle below the two must agree on every pixel.
#include "core/explainedpicture.h"
#include "core/explanation.h"
#include "core/forwardscan.h"
#include "core/inversescan.h"
#include "core/scanhistory.h"
#include "exact.h"
#include "fakehost.h"
#include "plainscan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace rotation;
using rotation::testing::NullHost;
using rotation::testing::ReferenceScan;

namespace {

// The model: the plain scan's reads and writes, recorded as they happen.
class ModelHistory final : public TScanObserver {
public:
    ModelHistory(int width, int height)
        : width_(width), writers_(static_cast<std::size_t>(width) * height),
          lastWriter_(static_cast<std::size_t>(width) * height, -1),
          heldAtRead_(static_cast<std::size_t>(width) * height, -1)
    {}

    void Rotating(TPoint p) override
    {
        reading_ = Index(p);
        heldAtRead_[reading_] = lastWriter_[reading_];
        ++rotated;
        rotatedAgain += heldAtRead_[reading_] >= 0;
    }
    void Plotted(TPoint t, bool inside, bool wasNonWhite) override
    {
        if (!inside) {
            ++outside;
            return;
        }
        ontoNonWhite += wasNonWhite;
        writers_[Index(t)].push_back(static_cast<int>(reading_));
        lastWriter_[Index(t)] = static_cast<int>(reading_);
    }

    std::vector<TPoint> Writers(TPoint p) const
    {
        std::vector<TPoint> points;
        for (int i : writers_[Index(p)])
            points.push_back(At(i));
        return points;
    }
    std::vector<TPoint> Chain(TPoint p) const
    {
        std::vector<TPoint> chain;
        for (int s = lastWriter_[Index(p)]; s >= 0; s = heldAtRead_[static_cast<std::size_t>(s)])
            chain.push_back(At(s));
        return chain;
    }

    long rotated = 0;
    long outside = 0;
    long rotatedAgain = 0;
    long ontoNonWhite = 0;

private:
    std::size_t Index(TPoint p) const { return static_cast<std::size_t>(p.Y) * width_ + p.X; }
    TPoint At(int i) const { return TPoint{i % width_, i / width_}; }

    int width_;
    std::vector<std::vector<int>> writers_;
    std::vector<int> lastWriter_;
    std::vector<int> heldAtRead_;
    std::size_t reading_ = 0;
};

bool Same(const std::vector<TPoint> &a, const std::vector<TPoint> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](TPoint p, TPoint q) { return p.X == q.X && p.Y == q.Y; });
}

std::string Text(const std::vector<TPoint> &points)
{
    std::string text;
    for (TPoint p : points)
        text += "(" + std::to_string(p.X) + "," + std::to_string(p.Y) + ")";
    return text;
}

// Scattered black ink over the program's window.
TDrawingSurface InkPicture(int size, unsigned seed, double density)
{
    TDrawingSurface s;
    s.SetDrawingSize(size, size);
    s.ClearImage(255, 255, 255);
    s.XMin = kWorldXMin;
    s.XMax = kWorldXMax;
    s.YMax = kWorldYMax;
    s.YMin = kWorldYMax - (kWorldXMax - kWorldXMin);
    s.SetWorldWindow(s.XMin, s.XMax, s.YMin, s.YMax);
    std::mt19937 rng(seed);
    std::bernoulli_distribution ink(density);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (ink(rng))
                s.PutPixelRGB(TPoint{x, y}, 0, 0, 0);
    return s;
}

TMatrix3 Rotation(const TDrawingSurface &s, double degrees)
{
    TMatrix3 M;
    s.RotationMatrix(M, DegreesToRadians(degrees));
    return M;
}

struct HistoryCase {
    const char *name;
    TDrawingSurface (*picture)();
    double degrees;
};

TDrawingSurface Program()
{
    static const TDrawingSurface picture = rotation::testing::ProgramPicture();
    return picture;
}
TDrawingSurface DenseInk()
{
    return InkPicture(120, 7, 0.4);
}

const HistoryCase kHistoryCases[] = {
    {"TextAt60", Program, 60},
    // Copies land on rows still ahead and are copied again: a fan.
    {"TextAtMinus10", Program, -10},
    {"TextAt0EveryPixelOntoItself", Program, 0},
    {"TextAt180AllOutside", Program, 180},
    // Beyond 2^63 radians sine and cosine are taken as 0: every point onto
    // the origin's pixel.
    {"TextAt1e21", Program, 1e21},
    {"DenseInkAtMinus10", DenseInk, -10},
    {"DenseInkAt45", DenseInk, 45},
};

class ScanHistoryTest : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(ScanHistoryTest, AgreesWithThePlainScanOnEveryPixel)
{
    const HistoryCase &c = GetParam();
    const TDrawingSurface start = c.picture();
    const TMatrix3 M = Rotation(start, c.degrees);

    TDrawingSurface fast = start;
    TScanHistory history(fast.ImageWidth(), fast.ImageHeight());
    NullHost host;
    ScanAndRotate(fast, M, host, &history);

    TDrawingSurface plain = start;
    ModelHistory model(plain.ImageWidth(), plain.ImageHeight());
    ReferenceScan(plain, M, host, &model);

    // The record comes with the picture the scan leaves, byte for byte.
    ASSERT_EQ(0, std::memcmp(fast.Bitmap.Bits(), plain.Bitmap.Bits(), fast.Bitmap.SizeInBytes()));

    // The record itself, for every pixel: where each rotated point landed,
    // gathered into every pixel's writers in scan order, as the model saw them.
    const int w = fast.ImageWidth();
    const int h = fast.ImageHeight();
    std::vector<std::vector<TPoint>> writersOf(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (history.Fate(TPoint{x, y}) == TScanHistory::TFate::Landed) {
                const TPoint t = history.Target(TPoint{x, y});
                writersOf[static_cast<std::size_t>(t.Y) * w + t.X].push_back(TPoint{x, y});
            }
    const std::vector<std::uint32_t> generations = history.Generations();
    long writes = 0, twice = 0;
    std::uint32_t highest = 0;
    std::vector<TPoint> written;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const TPoint p{x, y};
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            const std::vector<TPoint> writers = model.Writers(p);
            ASSERT_TRUE(Same(writersOf[i], writers))
                << "(" << x << "," << y << ") writers " << Text(writersOf[i]) << " model " << Text(writers);
            ASSERT_EQ(generations[i], model.Chain(p).size()) << "(" << x << "," << y << ")";
            writes += static_cast<long>(writers.size());
            twice += writers.size() > 1;
            highest = std::max(highest, generations[i]);
            if (!writers.empty())
                written.push_back(p);
        }
    // The queries of one pixel search the whole record: a sample of the
    // written pixels, spread over the picture, and a pixel never written.
    const std::size_t step = std::max<std::size_t>(1, written.size() / 48);
    for (std::size_t k = 0; k < written.size(); k += step) {
        const TPoint p = written[k];
        ASSERT_TRUE(Same(history.Writers(p), model.Writers(p))) << "(" << p.X << "," << p.Y << ")";
        ASSERT_TRUE(Same(history.Chain(p), model.Chain(p)))
            << "(" << p.X << "," << p.Y << ") chain " << Text(history.Chain(p)) << " model "
            << Text(model.Chain(p));
    }
    const TPoint corner{w - 1, h - 1};
    EXPECT_TRUE(Same(history.Chain(corner), model.Chain(corner)));
    const TScanCounts &counts = history.Counts();
    EXPECT_EQ(model.rotated, counts.Read);
    EXPECT_EQ(writes, counts.Writes);
    EXPECT_EQ(model.outside, counts.Outside);
    EXPECT_EQ(model.ontoNonWhite, counts.OntoNonWhite);
    EXPECT_EQ(model.rotatedAgain, counts.RotatedAgain);
    EXPECT_EQ(twice, counts.WrittenMoreThanOnce);
    EXPECT_EQ(static_cast<int>(highest), history.HighestGeneration());
    TPoint failed;
    EXPECT_FALSE(history.FailedAt(failed));
}

INSTANTIATE_TEST_SUITE_P(Table, ScanHistoryTest, ::testing::ValuesIn(kHistoryCases),
                         [](const auto &row) { return std::string(row.param.name); });

// The program's picture after the scan at `degrees`, with its history.
struct Scanned {
    explicit Scanned(double degrees) : surface(Program()), history(surface.ImageWidth(), surface.ImageHeight())
    {
        NullHost host;
        ScanAndRotate(surface, Rotation(surface, degrees), host, &history);
    }
    TDrawingSurface surface;
    TScanHistory history;
};

TEST(ScanHistory, TheFanAtMinus10HasCopiesOfCopies)
{
    const TScanHistory &history = Scanned(-10).history;
    EXPECT_GT(history.HighestGeneration(), 2);
    EXPECT_GT(history.Counts().RotatedAgain, 0);
}

TEST(ScanHistory, PaintingByGenerationKeepsWhatIsWhiteAndColoursEveryCopy)
{
    const Scanned fan(-10);
    const TDrawingSurface &s = fan.surface;
    const TScanHistory &history = fan.history;
    TRaster painted = s.Bitmap;
    PaintGenerations(history, painted);
    const std::vector<std::uint32_t> generation = history.Generations();
    for (int y = 0; y < s.ImageHeight(); ++y)
        for (int x = 0; x < s.ImageWidth(); ++x) {
            const std::uint8_t *plain = s.Bitmap.ScanLine(y) + 3 * x;
            const std::uint8_t *p = painted.ScanLine(y) + 3 * x;
            ASSERT_EQ(IsWhitePixel(plain), IsWhitePixel(p)) << "(" << x << "," << y << ")";
            const std::uint32_t g = generation[static_cast<std::size_t>(y) * s.ImageWidth() + x];
            if (g == 0) {
                ASSERT_EQ(0, std::memcmp(plain, p, 3)) << "(" << x << "," << y << ") never written";
                continue;
            }
            const TRGB c = GenerationColour(g);
            ASSERT_EQ(c.R, p[2]);
            ASSERT_EQ(c.G, p[1]);
            ASSERT_EQ(c.B, p[0]);
        }
}

TEST(ScanHistory, GenerationColoursAreDistinctNeverWhiteAndGoRound)
{
    // 1 is the scan's own dark red; 2 to the last differ from each other;
    // after the last the round starts again from 2.
    const TRGB first = GenerationColour(1);
    EXPECT_EQ(kPlotRed, first.R);
    EXPECT_EQ(kPlotGreen, first.G);
    EXPECT_EQ(kPlotBlue, first.B);
    for (int g = 1; g <= kGenerationColourCount; ++g) {
        const TRGB a = GenerationColour(static_cast<std::uint32_t>(g));
        EXPECT_FALSE(a.R == 255 && a.G == 255 && a.B == 255) << g;
        for (int h = g + 1; h <= kGenerationColourCount; ++h) {
            const TRGB b = GenerationColour(static_cast<std::uint32_t>(h));
            EXPECT_FALSE(a.R == b.R && a.G == b.G && a.B == b.B) << g << " and " << h;
        }
    }
    const TRGB again = GenerationColour(static_cast<std::uint32_t>(kGenerationColourCount) + 1);
    const TRGB second = GenerationColour(2);
    EXPECT_TRUE(again.R == second.R && again.G == second.G && again.B == second.B);
    // Each name goes round with its colour: the name of the colour shown.
    for (std::uint32_t g = 1; g <= 2 * kGenerationColourCount; ++g) {
        const TRGB c = GenerationColour(g);
        const auto named = std::find_if(std::begin(kGenerationColours), std::end(kGenerationColours),
                                        [&](const TGenerationColour &e) {
                                            return e.Colour.R == c.R && e.Colour.G == c.G && e.Colour.B == c.B;
                                        });
        ASSERT_NE(std::end(kGenerationColours), named) << g;
        EXPECT_STREQ(named->Name, GenerationColourName(g)) << g;
    }
}

// --- the explanation -------------------------------------------------------

// A scan run with its history, and an explainer over it.
struct Explained {
    Explained(const TDrawingSurface &start, const TMatrix3 &matrix, double degrees)
        : before(start.Bitmap), surface(start), M(matrix), history(start.ImageWidth(), start.ImageHeight())
    {
        NullHost host;
        facts.Degrees = degrees;
        facts.Radians = DegreesToRadians(degrees);
        facts.ScanStarted = true;
        ScanAndRotate(surface, M, host, &history);
        explainer.emplace(surface, before, M, history, facts);
    }
    TRaster before;
    TDrawingSurface surface;
    TMatrix3 M;
    TScanHistory history;
    TRunFacts facts;
    std::optional<TPixelExplainer> explainer;
};

TDrawingSurface OneInkPixel(TPoint p)
{
    TDrawingSurface s = InkPicture(kPictureSize, 0, 0);
    s.PutPixelRGB(p, 0, 0, 0);
    return s;
}

TEST(Explanation, TheWorkedExampleAt60ToTheBit)
{
    // Pixel (188, 312) is the world point (1.0032, 0.5032); turned by 60 it
    // is (0.0658160168156704, 1.1203966850765488), which lies at column
    // 156.25 * x + 31.25 and row 390.625 - 156.25 * y, each extended.
    const TDrawingSurface start = OneInkPixel(TPoint{188, 312});
    const Explained run(start, Rotation(start, 60), 60);
    const TPixelExplanation e = run.explainer->Explain(TPoint{42, 216});
    ASSERT_EQ(1u, e.Chain.size());
    const TCarriedPoint &c = e.Chain[0];
    EXPECT_EQ(188, c.From.X);
    EXPECT_EQ(312, c.From.Y);
    EXPECT_EQ("1.0032", ShortestDecimalText(c.WorldX));
    EXPECT_EQ("0.5032", ShortestDecimalText(c.WorldY));
    EXPECT_EQ("0.0658160168156704", ShortestDecimalText(c.TurnedX));
    EXPECT_EQ("1.1203966850765488", ShortestDecimalText(c.TurnedY));
    EXPECT_EQ("0x4004A622900C7C2E7778", BitsText(c.PixelX));
    EXPECT_EQ("0x4006D79021F1DF787890", BitsText(c.PixelY));
    EXPECT_EQ("41.5337526274484995781", DecimalText(c.PixelX, kExtendedDigits));
    EXPECT_EQ("215.563017956789254592", DecimalText(c.PixelY, kExtendedDigits));
    EXPECT_EQ(42, c.To.X);
    EXPECT_EQ(216, c.To.Y);
    EXPECT_FALSE(c.TieX || c.TieY);
    EXPECT_EQ(TPixelOrigin::Scan, e.Origin);
    EXPECT_EQ(1, e.Generation());
    const std::string text = ExplanationText(e, run.facts);
    for (const char *said : {"Pixel (42, 216) is dark red (200, 0, 0): the scan wrote it once.",
                             "It is a copy of the text (generation 1).", "From pixel (188, 312) to (42, 216)",
                             "41.5337526274484995781", "0x4004A622900C7C2E7778", "0x1.00d1b71758e22p+0"})
        EXPECT_NE(std::string::npos, text.find(said)) << said << "\nin\n" << text;
}

// A small picture where every column is 1 world unit and the matrix moves
// each point half a column to the right (the third component is 1 and the
// third row of the matrix adds 0.5): every point then lies halfway between
// two columns and goes to the even one. Column 1 lands on 2, and 2 on
// itself, after 1's copy reached it: pixel 2 is written twice, the second
// time with a copy of a copy. Column 3 goes to 4: no point lands on 3.
struct HalfwayRun {
    HalfwayRun() : start(Make()), run(start, Matrix(), 0) {}
    static TDrawingSurface Make()
    {
        TDrawingSurface s;
        s.SetDrawingSize(8, 1);
        s.ClearImage(255, 255, 255);
        s.SetWorldWindow(-0.5, 7.5, -0.5, 0.5); // ScaleX 1, ShiftX 0.5; row 0 is y 0
        s.SourcePoint.z = 1;
        for (int x = 1; x <= 3; ++x)
            s.PutPixelRGB(TPoint{x, 0}, 0, 0, 0);
        return s;
    }
    static TMatrix3 Matrix()
    {
        TMatrix3 M;
        M[0][0] = M[1][1] = M[2][2] = 1;
        M[2][0] = 0.5;
        return M;
    }
    TDrawingSurface start;
    Explained run;
};

TEST(Explanation, ATieGoesToTheEvenPixelAndSaysSo)
{
    const HalfwayRun h;
    const TPixelExplanation e = h.run.explainer->Explain(TPoint{2, 0});
    ASSERT_EQ(2u, e.Writers.size());
    EXPECT_EQ(1, e.Writers[0].X);
    EXPECT_EQ(2, e.Writers[1].X);
    ASSERT_EQ(2, e.Generation());
    EXPECT_EQ(2, e.Chain[0].From.X); // the last write, from 2 itself
    EXPECT_EQ(1, e.Chain[1].From.X); // which held 1's copy when it was read
    EXPECT_TRUE(e.Chain[0].TieX);
    EXPECT_TRUE(e.Chain[1].TieX);
    EXPECT_FALSE(e.Chain[0].TieY);
    const std::string text = ExplanationText(e, h.run.facts);
    for (const char *said :
         {"the scan wrote it twice", "a copy of a copy of the text (generation 2)", "x 2.5 is halfway, 2 is even",
          "x 1.5 is halfway, 2 is even", "When the scan read (2, 0), it held a copy that the scan had put there",
          "When the scan read (1, 0), it held the text.", "in scan order, from: (1, 0), (2, 0)"})
        EXPECT_NE(std::string::npos, text.find(said)) << said << "\nin\n" << text;
}

// The words name the halfway value itself, which the rounding to a few
// digits would have turned into the even pixel's number (187.5 into "188").
TEST(Explanation, ATieNamesTheHalfwayValueAndTheEvenPixel)
{
    struct {
        double halfway;
        int even;
        const char *said;
    } const ties[] = {
        {2.5, 2, "x 2.5 is halfway, 2 is even"},
        {3.5, 4, "x 3.5 is halfway, 4 is even"},
        {187.5, 188, "x 187.5 is halfway, 188 is even"},
        {-0.5, 0, "x -0.5 is halfway, 0 is even"},
        {-187.5, -188, "x -187.5 is halfway, -188 is even"},
        {2147483646.5, 2147483646, "x 2147483646.5 is halfway, 2147483646 is even"},
    };
    for (const auto &t : ties) {
        TCarriedPoint c;
        c.From = TPoint{1, 1};
        c.PixelX = Extended(t.halfway);
        c.PixelY = Extended(1.25);
        c.To = TPoint{t.even, 1};
        c.TieX = true;
        c.Steps = TCarriedPoint::kRounded;
        TPixelExplanation e;
        e.Pixel = c.To;
        e.Origin = TPixelOrigin::Scan;
        e.Writers = {c.From};
        e.Chain = {c};
        TRunFacts facts;
        facts.ScanStarted = true;
        const std::string text = ExplanationText(e, facts);
        EXPECT_NE(std::string::npos, text.find(t.said)) << t.said << "\nin\n" << text;
    }
}

TEST(Explanation, ATextPixelNoPointReachedIsAHoleUnderTheText)
{
    const HalfwayRun h;
    const TPixelExplanation e = h.run.explainer->Explain(TPoint{3, 0});
    EXPECT_EQ(TPixelOrigin::Start, e.Origin);
    EXPECT_TRUE(e.Writers.empty());
    EXPECT_TRUE(e.Rotated);
    EXPECT_EQ(4, e.OwnPoint.To.X);
    EXPECT_TRUE(e.Covered);
    EXPECT_TRUE(e.Hole);
}

TEST(Explanation, EveryHoleAt60IsWhatTheInverseScanPaintsAndNoPointReached)
{
    const TDrawingSurface start = Program();
    const TMatrix3 M = Rotation(start, 60);
    const Explained run(start, M, 60);

    // The inverse scan, on its own, paints what the exact rotation covers.
    TDrawingSurface inverse = start;
    NullHost host;
    InverseScan(inverse, Rotation(start, -60), host);

    long holes = 0;
    for (int y = 0; y < start.ImageHeight(); ++y)
        for (int x = 0; x < start.ImageWidth(); ++x) {
            const TPoint p{x, y};
            // No pixel of the text is in the plot colour: those are the
            // inverse scan's.
            const bool painted = rotation::testing::IsPlotColour(inverse.Bitmap.ScanLine(y) + 3 * x);
            const bool hole = painted && !rotation::testing::IsPlotColour(run.surface.Bitmap.ScanLine(y) + 3 * x);
            ASSERT_EQ(hole, run.explainer->IsHole(p)) << "(" << x << "," << y << ")";
            if (!hole)
                continue;
            // Each explanation searches the whole record: one hole in 25.
            if (holes++ % 25 != 0)
                continue;
            const TPixelExplanation e = run.explainer->Explain(p);
            ASSERT_TRUE(e.Hole);
            // The source the inverse scan reads lands somewhere else, and so
            // does every rotated source around it.
            const TCarriedPoint own = run.explainer->CarryForward(e.TurnedBack.To);
            EXPECT_FALSE(own.To.X == x && own.To.Y == y);
            ASSERT_FALSE(e.Around.empty());
            for (const TCarriedPoint &c : e.Around)
                ASSERT_FALSE(c.To.X == x && c.To.Y == y) << "(" << x << "," << y << ")";
        }
    EXPECT_GT(holes, 100);
    EXPECT_EQ(holes, run.explainer->CountHoles());
    // Counted in parts of 7 rows, as the page counts them, from above the
    // picture to below it: the same.
    long parts = 0;
    for (int row = -3; row < run.explainer->History().Height() + 7; row += 7)
        parts += run.explainer->CountHoles(row, row + 7);
    EXPECT_EQ(holes, parts);
    const std::string text = ExplanationText(run.explainer->Explain(TPoint{0, 0}), run.facts);
    EXPECT_NE(std::string::npos, text.find("white, as the clearing left it")) << text;
}

TEST(Explanation, AFailedScanNamesThePixelItFailedAt)
{
    // A world window so narrow that a rotated point's column is beyond the
    // int32 range: the scan fails at the first pixel it rotates.
    TDrawingSurface start = InkPicture(16, 0, 0);
    start.SetWorldWindow(0, 1e-300, 0, 16);
    start.PutPixelRGB(TPoint{5, 3}, 0, 0, 0);
    TDrawingSurface s = start;
    const TMatrix3 M = Rotation(s, 30);
    TScanHistory history(16, 16);
    NullHost host;
    EXPECT_THROW(ScanAndRotate(s, M, host, &history), EMathError);
    TPoint failed;
    ASSERT_TRUE(history.FailedAt(failed));
    EXPECT_EQ(5, failed.X);
    EXPECT_EQ(3, failed.Y);
    // The source whose rotation failed is not counted as read: its point
    // never landed.
    EXPECT_EQ(0, history.Counts().Read);
    EXPECT_EQ(0, history.Counts().Outside);
    TRunFacts facts;
    facts.Degrees = 30;
    facts.Radians = DegreesToRadians(30);
    facts.ScanStarted = true;
    facts.Failure = kInvalidOpMessage;
    const TPixelExplainer explainer(s, start.Bitmap, M, history, facts);
    const TPixelExplanation e = explainer.Explain(failed);
    EXPECT_TRUE(e.Rotated);
    EXPECT_EQ(TCarriedPoint::kTurned, e.OwnPoint.Steps);
    EXPECT_EQ(kInvalidOpMessage, e.OwnPoint.Fault);
    const std::string text = ExplanationText(e, facts);
    EXPECT_EQ(0u, text.find("\"Draw\" failed: Invalid floating point operation. Its scan stopped there")) << text;
}

// --- the picture explained after a "Draw" ----------------------------------

struct LastDrawCase {
    const char *name;
    bool scanned;        // a scan started, its picture kept
    bool changedSince;   // the picture changed after the scan
    bool failedBefore;   // the last command failed before its scan
    bool explainsWrites; // the explanation has the scan's history
    const char *opening; // how the words begin
};

const LastDrawCase kLastDrawCases[] = {
    {"AfterAScan", true, false, false, true, "Pixel "},
    {"NoScanYet", false, false, false, false, "Pixel "},
    // The replay would not give this picture: nothing of the record is used.
    {"PictureChangedSince", true, true, false, false, "Pixel "},
    // Failed before its scan, the picture the one before it left (1e400).
    {"FailedBeforeItsScan", true, false, true, true,
     "\"Draw\" failed: Floating point overflow. It stopped before its scan; the picture below"},
    // Failed before its scan, after clearing and writing the text (1e6000).
    {"FailedAfterTheText", true, true, true, false,
     "\"Draw\" failed: Floating point overflow. It stopped before its scan: no scan"},
};

class ExplainedPictureTest : public ::testing::TestWithParam<LastDrawCase> {};

TEST_P(ExplainedPictureTest, UsesTheRecordOnlyWhereItGivesThePicture)
{
    const LastDrawCase &c = GetParam();
    const TDrawingSurface before = Program();
    TDrawingSurface shown = before;
    const TMatrix3 M = Rotation(before, 60);
    NullHost host;
    ScanAndRotate(shown, M, host);
    // A pixel of the copy: where the first rotated point landed.
    TScanHistory reference(shown.ImageWidth(), shown.ImageHeight());
    TDrawingSurface again = before;
    ScanAndRotate(again, M, host, &reference);
    TPoint written{-1, -1};
    for (int y = 0; y < shown.ImageHeight() && written.X < 0; ++y)
        for (int x = 0; x < shown.ImageWidth() && written.X < 0; ++x)
            if (reference.Fate(TPoint{x, y}) == TScanHistory::TFate::Landed)
                written = reference.Target(TPoint{x, y});
    ASSERT_GE(written.X, 0);
    if (c.changedSince)
        shown.PutPixelRGB(TPoint{0, 0}, 0, 0, 0);

    TLastDraw last;
    if (c.scanned)
        last.ScanStarting(before.Bitmap, M, TRotationAngle{60, DegreesToRadians(60), true});
    if (c.failedBefore)
        last.Ended(kOverflowMessage, false);
    TExplainedPicture picture(shown, last);
    EXPECT_EQ(c.explainsWrites, picture.Facts().ScanStarted);
    const TPixelExplanation e = picture.Explainer().Explain(written);
    EXPECT_EQ(c.explainsWrites, !e.Writers.empty());
    EXPECT_EQ(c.explainsWrites ? TPixelOrigin::Scan : TPixelOrigin::Start, e.Origin);
    const std::string text = ExplanationText(e, picture.Facts());
    EXPECT_EQ(0u, text.find(c.opening)) << text;
    EXPECT_EQ(0u, picture.Totals().find("The scan read ")) << picture.Totals();
}

INSTANTIATE_TEST_SUITE_P(Table, ExplainedPictureTest, ::testing::ValuesIn(kLastDrawCases),
                         [](const auto &row) { return std::string(row.param.name); });

// --- numbers as text -------------------------------------------------------

struct DecimalCase {
    const char *name;
    double value;
    const char *shortest;
    const char *hex;
};

const DecimalCase kDecimalCases[] = {
    {"Tenth", 0.1, "0.1", "0x1.999999999999ap-4"},
    {"PiOverThree", 1.0471975511965979, "1.0471975511965979", "0x1.0c152382d7366p+0"},
    {"NegativeZero", -0.0, "-0", "-0x0p+0"},
    {"Whole", 500, "500", "0x1.f4p+8"},
    {"Large", 1e21, "1e+21", "0x1.b1ae4d6e2ef5p+69"},
    {"Small", 1.5e-7, "1.5e-07", "0x1.421f5f40d8376p-23"},
    {"SmallestSubnormal", 4.9406564584124654e-324, "5e-324", "0x0.0000000000001p-1022"},
    {"Largest", 1.7976931348623157e308, "1.7976931348623157e+308", "0x1.fffffffffffffp+1023"},
};

class DecimalTextTest : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalTextTest, ShortestAndHex)
{
    const DecimalCase &c = GetParam();
    EXPECT_EQ(c.shortest, ShortestDecimalText(c.value));
    EXPECT_EQ(c.hex, HexText(c.value));
}

INSTANTIATE_TEST_SUITE_P(Table, DecimalTextTest, ::testing::ValuesIn(kDecimalCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(DecimalText, ExtendedValuesToTwentyOneDigits)
{
    // 62.5 exactly, and the extended value just above it (one unit in the
    // last of 64 bits: 2^-58).
    const Extended half = Extended(62.5);
    EXPECT_EQ("62.5000000000000000000", DecimalText(half, kExtendedDigits));
    EXPECT_EQ("0x4004FA00000000000000", BitsText(half));
    const Extended above = Extended::FromBits(TExtendedBits{0x4004, 0xFA00000000000001});
    EXPECT_EQ("62.5000000000000000035", DecimalText(above, kExtendedDigits));
    EXPECT_EQ("-2.2500", DecimalText(Extended(-2.25), 5));
    EXPECT_EQ("0.0000000", DecimalText(Extended(0.0), 8));
}

// The rounding of the words a reader reads: once, ties to even, at every
// boundary of two places.
TEST(DecimalText, RoundedToTwoPlaces)
{
    struct {
        double value;
        int decimals;
        const char *text;
    } const rows[] = {
        {150.105549397172948617, 2, "150.11"},
        {2.5, 2, "2.5"},
        {12.004, 2, "12"},
        {0.125, 2, "0.12"},               // exactly halfway: to the even 12
        {0.375, 2, "0.38"},               // exactly halfway: to the even 38
        {0.12500000000000003, 2, "0.13"}, // just above halfway
        {0.12499999999999999, 2, "0.12"}, // just below
        {-0.001, 2, "-0"},
        {-187.5, 2, "-187.5"},
        {0, 2, "0"},
        {99.995, 2, "100"},   // 99.99500000000000454...: above halfway
        {99.985, 2, "99.98"}, // 99.98499999999999943...: below halfway
        {1e21, 2, "1000000000000000000000"},
        {419.3898939116676, 0, "419"},
        {2.5, 0, "2"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(r.text, RoundedDecimalText(r.value, r.decimals)) << r.value;
    EXPECT_EQ("inf", RoundedDecimalText(HUGE_VAL, 2));
}

} // namespace
