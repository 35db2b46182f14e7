// A paced scan: "Draw" spread over a number of seconds, so that a person
// can watch the rotated copy grow row by row.
//
// After the repaint of row r (counting from 1) of a scan of h rows, the
// pacer waits until r x pace / h seconds have passed since the scan began.
// It sleeps while it waits (a timer wakes it, nothing else does unless the
// window system has something), and meanwhile the window system is served:
// paints, exposes, the window manager's pings, close requests. Input stays
// held, as during any scan, and is handled in order once the command is
// over; only input aimed at one control (the "Exit" button) gets through,
// so that it ends the program at once. Once the program is asked to end
// (its main window was closed) the rest of the scan runs without waits.
//
// With a pace of 0 (the default) the pacer does nothing at all.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QEvent;
class QObject;
class QWidget;
class QWindow;

// The time a paced scan keeps to, and the way it lets time pass.
class TPaceClock {
public:
    virtual ~TPaceClock() = default;
    // Nanoseconds on a clock that never goes back.
    virtual qint64 Now() = 0;
    // Serves the window system until Now() reaches `deadline`; may return
    // sooner (when an event loop is told to end).
    virtual void ServeUntil(qint64 deadline) = 0;
};

// The clock of the program: a monotonic timer; it serves the window system
// one pass of the event loop at a time, a precise single-shot timer waking
// the loop at the deadline.
class TSteadyClock final : public TPaceClock {
public:
    TSteadyClock();
    qint64 Now() override;
    void ServeUntil(qint64 deadline) override;

private:
    QElapsedTimer elapsed_;
    QTimer wake_;
};

class TPacer {
public:
    // `ending` tells whether the program has been asked to end.
    explicit TPacer(std::function<bool()> ending);
    ~TPacer();
    TPacer(const TPacer &) = delete;
    TPacer &operator=(const TPacer &) = delete;

    // Seconds a scan takes; 0, the default, is no pacing.
    void SetPace(double seconds);

    // The clock a scan keeps to (a TSteadyClock by default). Tests give it
    // one of their own: the waits of a real one could be checked only by
    // sleeping through them.
    void SetClock(std::unique_ptr<TPaceClock> clock);

    // Input aimed at this control gets through while the pacer waits.
    void LetThrough(QWidget *control);
    // All input aimed at this window (the "Scan" window) gets through too.
    void LetThroughWindow(QWidget *window);

    // Serves the window system, input held as while a row waits, until
    // `done` says so or the program is asked to end (a paused scan).
    void Hold(const std::function<bool()> &done);
    // What a person did while input was held: the presses of a mouse
    // button and of a key (a click's release, the moves and a key's
    // repeats are part of them).
    struct THeldPresses {
        std::size_t Clicks = 0;
        std::size_t Keys = 0;
    };
    // Forgets the input held back: the command was stopped, and what was
    // queued behind it goes with it. Returns what was dropped.
    THeldPresses DropHeld();

    // A scan of `rows` rows begins now.
    void ScanStarting(int rows);
    // Row `row` (from 0) is on the screen: waits for its time.
    void RowShown(int row);
    // The command is over, however it ended: the input held back is
    // handed to the event loop, in the order it came.
    void ScanEnded();

private:
    class THold;
    bool AimsAtControl(QWindow *window, QEvent *event);

    std::function<bool()> ending_;
    std::unique_ptr<TPaceClock> clock_;
    double pace_ = 0;
    bool scanning_ = false;
    int rows_ = 0;
    qint64 start_ = 0;
    QPointer<QWidget> control_;
    QPointer<QWidget> window_;
    bool pressedOnControl_ = false;
    // Input held back, each as the means to make it again (pacer.cpp).
    std::vector<std::pair<QPointer<QObject>, std::function<std::unique_ptr<QEvent>()>>> held_;
    THeldPresses heldPresses_;
};
