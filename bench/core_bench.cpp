// The scan of the rotation command against its floor: the same reads and
// writes of the same picture without the arithmetic. Both run in this
// binary, so the ratio is read off one run (bench/README.md says how to
// build and read it):
//   build-perf/bench/core_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "core/command.h"
#include "core/explainedpicture.h"
#include "core/forwardscan.h"
#include "core/scanmethod.h"
#include "core/scanrows.h"
#include "fakehost.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace rotation;
using rotation::testing::NullHost;

namespace {

// Two text-sized blocks of strokes where the program writes its lines, about
// as many non-white pixels as the real text (12 800, some 5 % of the picture).
void DrawSyntheticText(TDrawingSurface &s)
{
    for (int line = 0; line < 2; ++line) {
        const int top = line == 0 ? 298 : 387;
        for (int y = top; y < top + 62; ++y)
            for (int x = 160; x < 480; ++x)
                if ((x / 5) % 4 == 0 || (y - top) % 31 < 3)
                    s.PutPixelRGB(TPoint{x, y}, 0, 0, 0);
    }
}

// IsWhitePixel for 8 pixels at once, as the scan passes over white.
bool EightWhite(const std::uint8_t *p)
{
    std::uint64_t a, b, c;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    std::memcpy(&c, p + 16, 8);
    return (a & b & c) == ~std::uint64_t{0};
}

void PrepareProgramPicture(TDrawingSurface &s)
{
    s.SetDrawingSize(500, 500);
    s.ClearImage(255, 255, 255);
    s.XMin = kWorldXMin;
    s.XMax = kWorldXMax;
    s.YMax = kWorldYMax;
    s.YMin = -0.7;
    s.SetWorldWindow(s.XMin, s.XMax, s.YMin, s.YMax);
    DrawSyntheticText(s);
}

// Time per run reported per pixel of the 500 x 500 picture, as `ns/pixel`,
// labelled with the arithmetic back end of this build (x87 or mpfr).
void PerPixel(benchmark::State &state)
{
    state.SetLabel(ArithmeticName());
    state.counters["ns/pixel"] = benchmark::Counter(500.0 * 500.0, benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
}

// The scan at 60 degrees over the picture `s` holds, which is restored
// between runs outside the timing.
void TimeScanRestoring(benchmark::State &state, TDrawingSurface &s)
{
    const TRaster source = s.Bitmap;
    TMatrix3 M;
    s.RotationMatrix(M, DegreesToRadians(60));
    NullHost host;
    for (auto _ : state) {
        state.PauseTiming();
        s.Bitmap = source;
        state.ResumeTiming();
        ScanAndRotate(s, M, host);
        benchmark::DoNotOptimize(s.Bitmap.Bits());
    }
    PerPixel(state);
}

void BM_Scan(benchmark::State &state)
{
    TDrawingSurface s;
    PrepareProgramPicture(s);
    TimeScanRestoring(state, s);
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMicrosecond);

// The "Scan" window's rows of "Draw" at -10 on the picture as "Draw" leaves
// it just before the scan (the stand-in host's text), gone to row 326, the
// first copy read again.
struct TRowsAt326 {
    static TDrawingSurface Start()
    {
        TDrawingSurface s;
        s.SetDrawingSize(500, 500);
        s.Canvas.Font = StartupTextFont();
        return s;
    }
    TRowsAt326() { rows.GoTo(326); }

    TDrawingSurface s = Start();
    testing::FakeHost host{s};
    TScanRows rows{s, PrepareScan(s, "-10", host)};
};

// The "Scan" window's steps (scanrows.h): a row back and a row on again
// around row 326 (TRowsAt326). A row back replays the scan with its history
// from the start; a row on runs one row.
void BM_ScanRowsBackAndOn(benchmark::State &state)
{
    TRowsAt326 at;
    TScanRows &rows = at.rows;
    for (auto _ : state) {
        rows.StepBack();
        rows.StepForward();
        benchmark::DoNotOptimize(rows.Picture().Bits());
    }
    state.SetLabel(ArithmeticName());
}
BENCHMARK(BM_ScanRowsBackAndOn)->Unit(benchmark::kMicrosecond);

// The explanation as of that row, made again after every step.
void BM_ScanRowsExplained(benchmark::State &state)
{
    TRowsAt326 at;
    TScanRows &rows = at.rows;
    for (auto _ : state) {
        TExplainedPicture explained(rows);
        benchmark::DoNotOptimize(explained.Explainer().Explain(TPoint{204, 354}).Writers.size());
    }
}
BENCHMARK(BM_ScanRowsExplained)->Unit(benchmark::kMicrosecond);

// Every pixel ink: each one is carried into the world, rotated and plotted, so
// the time per pixel is the cost of one rotated pixel.
void BM_ScanAllInk(benchmark::State &state)
{
    TDrawingSurface s;
    PrepareProgramPicture(s);
    s.ClearImage(0, 0, 0);
    TimeScanRestoring(state, s);
}
BENCHMARK(BM_ScanAllInk)->Unit(benchmark::kMicrosecond);

// The same scan over a white picture: what passing over white costs alone.
void BM_ScanWhite(benchmark::State &state)
{
    TDrawingSurface s;
    PrepareProgramPicture(s);
    s.ClearImage(255, 255, 255);
    TMatrix3 M;
    s.RotationMatrix(M, DegreesToRadians(60));
    NullHost host;
    for (auto _ : state) {
        ScanAndRotate(s, M, host);
        benchmark::DoNotOptimize(s.Bitmap.Bits());
    }
    PerPixel(state);
}
BENCHMARK(BM_ScanWhite)->Unit(benchmark::kMicrosecond);

// Where each point that the scan rotates lands, in the order it rotates
// them: the byte offset of the pixel it plots, or -1 for one that falls
// outside.
class TDestinations final : public TScanObserver {
public:
    void Rotating(TPoint) override {}
    void Plotted(TPoint t, bool inside, bool) override
    {
        Offsets.push_back(inside ? static_cast<std::ptrdiff_t>(t.Y) * stride + 3 * t.X : -1);
    }
    std::ptrdiff_t stride = 0;
    std::vector<std::ptrdiff_t> Offsets;
};

// The floor under the scan: what any scan of this picture has to do, and
// nothing else. It reads every pixel as the scan does (eight at a time
// across white, rows read again after each write, so that a copy written
// ahead is found), and plots each non-white pixel onto the pixel the scan
// plots it onto, taken from a table worked out beforehand by the scan
// itself: the same reads, the same writes in the same order, none of the
// arithmetic. The picture is restored between runs, as for BM_Scan.
void BM_Floor(benchmark::State &state)
{
    TDrawingSurface s;
    PrepareProgramPicture(s);
    const TRaster source = s.Bitmap;
    TDestinations table;
    table.stride = s.Bitmap.BytesPerLine();
    {
        TMatrix3 M;
        s.RotationMatrix(M, DegreesToRadians(60));
        NullHost host;
        ScanAndRotate(s, M, host, &table);
    }
    const int width = s.ImageWidth();
    const int height = s.ImageHeight();
    for (auto _ : state) {
        state.PauseTiming();
        s.Bitmap = source;
        state.ResumeTiming();
        std::uint8_t *const bits = s.Bitmap.Bits();
        const std::ptrdiff_t *next = table.Offsets.data();
        for (int y = 0; y < height; ++y) {
            const std::uint8_t *const line = s.Bitmap.ScanLine(y);
            for (int x = 0;;) {
                while (x + 8 <= width && EightWhite(line + 3 * static_cast<std::ptrdiff_t>(x)))
                    x += 8;
                while (x < width && IsWhitePixel(line + 3 * static_cast<std::ptrdiff_t>(x)))
                    ++x;
                if (x == width)
                    break;
                if (*next >= 0) {
                    std::uint8_t *p = bits + *next;
                    p[0] = kPlotBlue;
                    p[1] = kPlotGreen;
                    p[2] = kPlotRed;
                }
                ++next;
                ++x;
            }
        }
        benchmark::DoNotOptimize(bits);
        benchmark::ClobberMemory();
    }
    PerPixel(state);
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// Every method of the table on a 2000 x 2000 picture at 60 degrees, the
// whole command (its text in the stand-in host's blocks, cells scaled 4
// times, then the method), per pixel of the picture: the program's scan is
// the first row, so every method is read against it in one run.
void BM_Method(benchmark::State &state)
{
    const TMethod &method = Methods()[static_cast<std::size_t>(state.range(0))];
    constexpr int kSide = 2000;
    TDrawingSurface s;
    s.SetDrawingSize(kSide, kSide);
    s.Canvas.Font = StartupTextFont();
    rotation::testing::FakeHost host(s, 48, 160, 16, 32);
    for (auto _ : state) {
        host.Reset();
        RunRotation(s, "60", host, nullptr, method.Id);
        benchmark::DoNotOptimize(s.Bitmap.Bits());
    }
    state.SetLabel(std::string(method.Name) + " " + ArithmeticName());
    state.counters["ns/pixel"] = benchmark::Counter(
        double(kSide) * kSide, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Method)->DenseRange(0, static_cast<int>(Methods().size()) - 1)->Unit(benchmark::kMillisecond);

} // namespace
