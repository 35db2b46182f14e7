// The area methods (bilinear and exact) at 2000 x 2000 against the program's
// scan on the same picture, in one run (bench/README.md):
//   build-perf/bench/area_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "core/bilinearscan.h"
#include "core/command.h"
#include "core/exactscan.h"
#include "core/forwardscan.h"
#include "fakehost.h"

#include <benchmark/benchmark.h>

#include <cstdint>

using namespace rotation;
using rotation::testing::NullHost;

namespace {

constexpr int kSize = 2000;

// The program's world window over a 2000 x 2000 picture, with the strokes
// of core_bench's synthetic text four times as large where the program
// writes its lines (some 5 % of the pixels ink), or ink everywhere.
void PreparePicture(TDrawingSurface &s, bool allInk)
{
    s.SetDrawingSize(kSize, kSize);
    s.ClearImage(255, 255, 255);
    s.XMin = kWorldXMin;
    s.XMax = kWorldXMax;
    s.YMax = kWorldYMax;
    s.YMin = -0.7;
    s.SetWorldWindow(s.XMin, s.XMax, s.YMin, s.YMax);
    if (allInk) {
        s.ClearImage(0, 0, 0);
        return;
    }
    for (int line = 0; line < 2; ++line) {
        const int top = 4 * (line == 0 ? 298 : 387);
        for (int y = top; y < top + 4 * 62; ++y)
            for (int x = 4 * 160; x < 4 * 480; ++x)
                if ((x / 20) % 4 == 0 || (y - top) % 124 < 12)
                    s.PutPixelRGB(TPoint{x, y}, 0, 0, 0);
    }
}

// BilinearByRows: BilinearRows a row at a time, each from a pass of its own
// (no table of where ink is near), as a caller that keeps no pass would.
enum class Method { Forward, Bilinear, BilinearByRows, Exact };

// One method at 60 degrees; the picture is restored between runs, outside
// the timing. `ns/pixel` is per pixel of the picture.
void BM_Area(benchmark::State &state, Method method, bool allInk)
{
    TDrawingSurface s;
    PreparePicture(s, allInk);
    const TRaster source = s.Bitmap;
    TMatrix3 M;
    const bool back = method == Method::Bilinear || method == Method::BilinearByRows;
    s.RotationMatrix(M, back ? -DegreesToRadians(60) : DegreesToRadians(60));
    NullHost host;
    for (auto _ : state) {
        state.PauseTiming();
        s.Bitmap = source;
        state.ResumeTiming();
        switch (method) {
        case Method::Forward:
            ScanAndRotate(s, M, host);
            break;
        case Method::Bilinear:
            BilinearScan(s, M, host);
            break;
        case Method::BilinearByRows: {
            const TRaster before = s.Bitmap;
            for (int row = 0; row < kSize; ++row)
                BilinearRows(s, before, M, row, row + 1);
            break;
        }
        case Method::Exact:
            ExactScan(s, M, host);
            break;
        }
        benchmark::DoNotOptimize(s.Bitmap.Bits());
    }
    state.SetLabel(ArithmeticName());
    state.counters["ns/pixel"] = benchmark::Counter(
        double(kSize) * kSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(BM_Area, Forward, Method::Forward, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Area, Bilinear, Method::Bilinear, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Area, BilinearByRows, Method::BilinearByRows, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Area, Exact, Method::Exact, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Area, ForwardAllInk, Method::Forward, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Area, BilinearAllInk, Method::Bilinear, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Area, ExactAllInk, Method::Exact, true)->Unit(benchmark::kMillisecond);

} // namespace
