// "Draw" in the program, from the click to its return, with the repaint of
// the image control after every row, against the same command in the same
// windows with the scan but no screen updates. Both run in this binary on
// the platform QT_QPA_PLATFORM names, so their ratio is read off one run:
//   QT_QPA_PLATFORM=offscreen build-perf/bench/app_bench
//   bench/app_bench.sh build-perf        (offscreen, then xcb on an Xvfb of its own)
#include "app/application.h"
#include "app/controlpanel.h"
#include "app/explainwindow.h"
#include "app/graph2d_2005.h"
#include "app/guardedqapplication.h"
#include "app/imagecontrol.h"
#include "app/windowsystem.h"
#include "core/command.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr int kRows = 500;

// The drawing window's own host for "Draw" but for the screen: its text
// and its one drain of messages, and nothing after a row.
class TNoScreenHost final : public rotation::TCommandHost {
public:
    void TextOut(int X, int Y, const std::string &text) override { Draw2D->CommandHost().TextOut(X, Y, text); }
    void ProcessMessages() override { Draw2D->CommandHost().ProcessMessages(); }
    void RowFinished(int) override {}
};

// Counts the image control's repaints (its Repainted signal).
class TRepaintCounter {
public:
    explicit TRepaintCounter(TImage *image)
        : connection_(QObject::connect(image, &TImage::Repainted, [this] { ++Repaints; }))
    {}
    ~TRepaintCounter() { QObject::disconnect(connection_); }
    long Repaints = 0;

private:
    QMetaObject::Connection connection_;
};

// Whatever a run left queued (paints, expose and flush replies) is handled
// outside the timing, so every run starts from an idle program.
void Settle(benchmark::State &state)
{
    state.PauseTiming();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    state.ResumeTiming();
}

void SetPerPixel(benchmark::State &state)
{
    state.counters["ns/pixel"] = benchmark::Counter(500.0 * 500.0, benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
}

// Counts the paint events of the image control: one a row that changed
// something, and the whole picture once at the drain.
class TPaintCounter final : public QObject {
public:
    long Paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

// What the "Draw" button runs, as it runs it.
void BM_DrawWithUpdates(benchmark::State &state)
{
    Control_Panel->Edit1->setText(QStringLiteral("60"));
    // One "Draw" before the timing: it must repaint the control once a row,
    // or what follows would time less than the program does.
    {
        TRepaintCounter first(Draw2D->Image1);
        Control_Panel->Construction(nullptr);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (first.Repaints != kRows) {
            state.SkipWithError(
                ("a Draw repainted the control " + std::to_string(first.Repaints) + " times, not 500").c_str());
            return;
        }
    }
    TPaintCounter paints;
    Draw2D->Image1->installEventFilter(&paints);
    TRepaintCounter timed(Draw2D->Image1);
    for (auto _ : state) {
        Control_Panel->Construction(nullptr);
        Settle(state);
    }
    Draw2D->Image1->removeEventFilter(&paints);
    const long repaints = timed.Repaints;
    if (repaints != static_cast<long>(kRows) * static_cast<long>(state.iterations()))
        state.SkipWithError("the timed runs did not repaint the control once a row");
    state.counters["repaints/run"] =
        benchmark::Counter(static_cast<double>(repaints), benchmark::Counter::kAvgIterations);
    state.counters["paints/run"] =
        benchmark::Counter(static_cast<double>(paints.Paints), benchmark::Counter::kAvgIterations);
    SetPerPixel(state);
}
BENCHMARK(BM_DrawWithUpdates)->Unit(benchmark::kMillisecond);

// The same command in the same windows, with no repaint after a row.
void BM_DrawWithoutUpdates(benchmark::State &state)
{
    TNoScreenHost host;
    TRepaintCounter counter(Draw2D->Image1);
    for (auto _ : state) {
        rotation::RunRotation(*Draw2D, "60", host);
        Settle(state);
    }
    if (counter.Repaints != 0)
        state.SkipWithError("the run without updates repainted the control");
    SetPerPixel(state);
}
BENCHMARK(BM_DrawWithoutUpdates)->Unit(benchmark::kMillisecond);

// What one repaint of the control costs on this platform, whatever the
// scan: 141 repaints of one changed pixel each, as many as a "Draw" at 60
// degrees has rows that change something, then the whole picture once
// (outside the timing, as the next "Draw" does at its drain). "Apart": each
// pixel a new one, so the window system never has to be waited for;
// "Same": one pixel over and over, so every repaint reuses pixels the
// previous one handed to the window system (on X with shared memory that
// is a round trip to the server first; the program turns shared memory off,
// see ApplyWindowSystem, and then the two cost the same).
constexpr int kChangedRowsAt60 = 141;

void RepaintPixels(benchmark::State &state, bool apart)
{
    TImage &image = *Draw2D->Image1;
    Draw2D->ClearImage(255, 255, 255);
    image.repaint();
    TPaintCounter paints;
    image.installEventFilter(&paints);
    long n = 0;
    for (auto _ : state) {
        for (int i = 0; i < kChangedRowsAt60; ++i) {
            // 7919 is prime to 250 000: every pixel once before any again
            const long p = apart ? (n++ * 7919) % 250000 : 0;
            const rotation::TPoint at{static_cast<int>(p % 500), static_cast<int>(p / 500)};
            std::uint8_t r, g, b;
            Draw2D->GetPixelRGB(at, r, g, b);
            const std::uint8_t ink = r == 0 ? 255 : 0;
            Draw2D->PutPixelRGB(at, ink, ink, ink);
            image.Repaint();
        }
        state.PauseTiming();
        image.removeEventFilter(&paints);
        image.repaint();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        image.installEventFilter(&paints);
        state.ResumeTiming();
    }
    image.removeEventFilter(&paints);
    if (paints.Paints != kChangedRowsAt60 * static_cast<long>(state.iterations()))
        state.SkipWithError("not every repaint painted");
    state.counters["repaint"] = benchmark::Counter(
        kChangedRowsAt60, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RepaintPixelApart(benchmark::State &state)
{
    RepaintPixels(state, true);
}
BENCHMARK(BM_RepaintPixelApart)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RepaintPixelSame(benchmark::State &state)
{
    RepaintPixels(state, false);
}
BENCHMARK(BM_RepaintPixelSame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// From a click on a pixel of the finished picture to the explain window
// shown with its words, views and totals: the first click after a "Draw",
// which replays the scan with its record (the "Draw" itself, outside the
// timing). The pixel is a hole at 60.
void BM_ExplainFirstClick(benchmark::State &state)
{
    Control_Panel->Edit1->setText(QStringLiteral("60"));
    const QPointF at(150.5, 11.5);
    for (auto _ : state) {
        state.PauseTiming();
        Control_Panel->Construction(nullptr);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        state.ResumeTiming();
        QMouseEvent press(QEvent::MouseButtonPress, at, Draw2D->Image1->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Draw2D->Image1, &press);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    const TExplainWindow *window = Draw2D->ExplainWindow();
    if (!window || !window->isVisible() || !window->Words->toPlainText().contains(QStringLiteral("a hole")))
        state.SkipWithError("the click did not explain the hole");
}
BENCHMARK(BM_ExplainFirstClick)->Unit(benchmark::kMillisecond)->UseRealTime();

// "Mark faults" ticked in the explain window after a "Draw" at 60 (the
// method's scan replayed with its ink watched, the exact rotation's
// coverage, the marks painted and shown), the box cleared again outside the
// timing.
void BM_MarkFaults(benchmark::State &state)
{
    Control_Panel->Edit1->setText(QStringLiteral("60"));
    const QPointF at(150.5, 11.5);
    for (auto _ : state) {
        state.PauseTiming();
        Control_Panel->Construction(nullptr);
        QMouseEvent press(QEvent::MouseButtonPress, at, Draw2D->Image1->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Draw2D->Image1, &press);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        state.ResumeTiming();
        Draw2D->ExplainWindow()->MarkFaults->setChecked(true);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        state.PauseTiming();
        if (!Draw2D->Image1->ShowsInstead())
            state.SkipWithError("the marks are not shown");
        Draw2D->ExplainWindow()->MarkFaults->setChecked(false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MarkFaults)->Unit(benchmark::kMillisecond)->UseRealTime();

// Waits until both windows are on the screen, as a person would before the
// first click.
bool WindowsExposed()
{
    for (int i = 0; i < 500; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const QWindow *panel = Control_Panel ? Control_Panel->windowHandle() : nullptr;
        const QWindow *draw = Draw2D ? Draw2D->windowHandle() : nullptr;
        if (panel && draw && panel->isExposed() && draw->isExposed())
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ApplyWindowSystem(TWindowSystem()); // as the program does, on the platform the environment names
    TGuardedQApplication qtApplication(argc, argv);
    TApplication application;
    CreateProgramWindows();
    if (!WindowsExposed()) {
        std::fprintf(stderr, "app_bench: the windows were not shown\n");
        return 1;
    }
    benchmark::AddCustomContext("platform", QGuiApplication::platformName().toStdString());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyProgramWindows();
    return 0;
}
