// The "Scan" window: the scan of a "Draw" in the teacher's hand. A small
// tool window beside the drawing window (only with --step or --pace) with
// "Pause" / "Resume", a row back, a row on, a slider over the rows, "Stop"
// and the row shown. The drawing window shows the picture as it stood after
// the chosen row (scanrows.h replays it; the picture itself keeps the bytes
// the scan gave it), and the explain window explains it as of that row.
//
// During a scan, "Pause" holds it after the row on the screen: the window
// system is served, input held as during a paced wait, except for this
// window and "Exit". Paused, the rows done can be gone over again; a row
// on from the last one done lets the scan do one more. "Stop" ends the
// "Draw" there and drops the input held behind it. Once a "Draw" is over,
// its rows can be gone over all the same.
#pragma once

#include "core/scanrows.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <memory>

class QLabel;
class QPushButton;
class QSlider;
class TDraw2D;
class TWindowPlacement;

// Thrown out of a row of the scan by "Stop": the command ends there.
struct TScanStopped {};

class TScanWindow : public QWidget {
    Q_OBJECT
public:
    explicit TScanWindow(TDraw2D &drawing);
    ~TScanWindow() override;

    QPushButton *PauseButton = nullptr; // "Pause" / "Resume"
    QPushButton *BackButton = nullptr;  // a row back
    QPushButton *OnButton = nullptr;    // a row on
    QSlider *Slider = nullptr;          // the rows done, 0 to the picture's height
    QPushButton *StopButton = nullptr;  // "Stop"
    QLabel *Status = nullptr;           // "row 212 of 500: 3 102 pixels written"

    // From the drawing window's command host.
    void ScanStarting(const rotation::TMatrix3 &M);
    // Row `row` (from 0) of the scan is on the screen: waits there while
    // paused; throws TScanStopped on "Stop".
    void RowShown(int row);
    // "Stop" dropped these presses held behind the "Draw" (before
    // CommandEnded).
    void Dropped(std::size_t clicks, std::size_t keys);
    // The "Draw" is over, however it ended.
    void CommandEnded();

    bool Paused() const { return paused_; }
    bool Scanning() const { return live_ >= 0; }
    // The rows done in the picture shown, and the rows that can be shown.
    int ShownRow() const { return shown_; }
    int RowsDone() const;
    // The replay as of the row shown, or null before the first scan.
    const rotation::TScanRows *Rows() const { return rows_.get(); }

    void TogglePause();
    void StepBack() { ShowRow(shown_ - 1); }
    void StepOn();
    void ShowRow(int rows);
    void Stop();

    // Shown; the first time below the drawing window, where the explain
    // window (to its right) leaves room. It follows the drawing window
    // (framed after the start by a window manager that names no frame, or
    // moved) until it is moved by hand.
    void Place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The picture shown moved to another row (or a scan began or ended).
    void RowChanged();

private:
    void Update();
    // The outer rectangle below the drawing window's frame, for this
    // window's frame.
    QRect Below(const QMargins &frame);

    TDraw2D &drawing_;
    std::unique_ptr<rotation::TScanRows> rows_;
    int live_ = -1; // rows done by the scan running, -1 when none runs
    int done_ = 0;  // rows done by the last scan
    int shown_ = 0; // rows done in the picture shown
    bool paused_ = false;
    bool stop_ = false;
    bool release_ = false; // paused: let the scan do one row more
    bool placed_ = false;
    // Places the window by its frame, as the window manager tells it.
    TWindowPlacement *placement_ = nullptr;
    QPoint placedAt_; // the client corner it was given below the drawing window
    bool followQueued_ = false;
    bool scanned_ = false;      // the command running has started its scan
    bool failedBefore_ = false; // the last "Draw" ended before its scan
    // The presses "Stop" dropped, for the status of the stopped scan.
    std::size_t droppedClicks_ = 0;
    std::size_t droppedKeys_ = 0;
};

// What the status says of a scan stopped after `row` (rows done) with
// `clicks` and `keys` presses held behind it: "stopped after row 212: 2
// clicks held behind it were dropped".
QString StoppedWords(int row, std::size_t clicks, std::size_t keys);
