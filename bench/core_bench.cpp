// The scan of the rotation command against the memory floor: a bare pass that
// reads every pixel of the same raster. Both run in this binary, so the ratio
// is read off one run (bench/README.md says how to build and read it):
//   build-perf/bench/core_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "core/command.h"
#include "core/forwardscan.h"
#include "fakehost.h"

#include <benchmark/benchmark.h>

#include <cstdint>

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

// Reads every pixel once and tests it against white, nothing else.
void BM_BarePass(benchmark::State &state)
{
    TDrawingSurface s;
    PrepareProgramPicture(s);
    for (auto _ : state) {
        int nonWhite = 0;
        for (int y = 0; y < 500; ++y) {
            const std::uint8_t *row = s.Bitmap.ScanLine(y);
            for (int x = 0; x < 500; ++x)
                nonWhite += (row[3 * x] & row[3 * x + 1] & row[3 * x + 2]) != 255;
        }
        benchmark::DoNotOptimize(nonWhite);
    }
    PerPixel(state);
}
BENCHMARK(BM_BarePass)->Unit(benchmark::kMicrosecond);

} // namespace
