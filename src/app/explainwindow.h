// The explain window: after a "Draw", a click on a pixel of the picture
// says why it is what it is, in the core's words, with the two magnified
// views (the pixel with the rotated points around it, and where it came
// from) and the totals of the scan. The arrow keys move the pixel, Escape
// closes the window. On request it marks the scan's faults on the screen
// and steps from one marked pixel to the next (M, N and P for "Mark
// faults", "Next fault" and "Previous fault"). A window of its own beside
// the drawing window, laid out to fit the screen it is on; the designed
// windows, picture and repaints stay as they are.
#pragma once

#include "app/form.h"
#include "core/explainedpicture.h"
#include "core/faultmarks.h"

#include <QRect>
#include <QSize>

#include <memory>
#include <optional>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TDrawRecord;
class TImage;
class TMagnifier;

namespace rotation {
class TDrawingSurface;
}

// The outer sizes of the window in its two layouts, frame included: the
// least its contents take, and what it takes where the screen has room.
struct TExplainSizes {
    QSize SideBySideLeast; // the two views side by side, the words below them
    QSize SideBySideWanted;
    QSize StackedLeast; // the views one above the other, the words beside them
    QSize StackedWanted;
};

struct TExplainPlace {
    bool Stacked = false;
    QRect Outer;
};

// Where the window goes on the screen's free area `room`, and in which
// layout: beside the drawing window's outer rectangle `drawing` (to its
// right, else left, below, above; `gap` pixels from it), side by side where
// that fits there, else stacked, as large as it wants up to the room there;
// where neither fits on any side, on the screen as far to the right as it
// goes, in the layout the screen has room for.
TExplainPlace PlaceExplainWindow(const QRect &room, const QRect &drawing, const TExplainSizes &sizes, int gap);

class TExplainWindow : public TForm {
    Q_OBJECT
public:
    // Explains pixels of `surface`, the picture that `image` shows, drawn by
    // the commands that `record` follows. A tool window of `parent` (the
    // drawing window).
    TExplainWindow(const rotation::TDrawingSurface &surface, TImage &image, const TDrawRecord &record,
                   QWidget *parent);
    ~TExplainWindow() override;

    // Shows the window beside its parent (on the first call) and explains
    // pixel (x, y).
    void Explain(int x, int y);
    // Explains the pictures of a scan stopped after a row (the "Scan"
    // window's) instead of the picture as it stands; null: the picture
    // again. Told again whenever the row moves.
    void FollowRows(const rotation::TScanRows *rows);

    QLabel *Heading = nullptr;         // the pixel, or what stands in the way
    QPlainTextEdit *Words = nullptr;   // the explanation
    QLabel *Totals = nullptr;          // the totals of the scan
    QCheckBox *ByGeneration = nullptr; // "Colour copies by generation"
    // The layers below the reason, shown on request; the choice holds for
    // every pixel explained after it, as long as the program runs.
    QCheckBox *ShowNumbers = nullptr;
    QCheckBox *ShowBits = nullptr;
    // "Mark faults": the faults of the scan marked on the screen, named in
    // the legend; "Next fault" and "Previous fault" step through the marked
    // pixels in the order of the picture's rows, and FaultLine says which.
    QCheckBox *MarkFaults = nullptr;
    QLabel *Legend = nullptr;
    QPushButton *NextFault = nullptr;
    QPushButton *PreviousFault = nullptr;
    QLabel *FaultLine = nullptr;

    // The layout in use: the views one above the other.
    bool Stacked() const { return stacked_; }
    // The outer sizes of both layouts with the frame of `frame`.
    TExplainSizes Sizes(const QMargins &frame);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void Refresh();
    void Move(int dx, int dy);
    void StepFault(int direction);
    void ShowOnScreen();
    // The faults of the picture as it stands, made when first wanted.
    const rotation::TFaultMarks *Marks();
    void SetStacked(bool stacked);
    // Where the window goes: beside the drawing window where the screen has
    // room, else where it covers the least of it, always on the screen.
    TExplainPlace Place();

    const rotation::TDrawingSurface &surface_;
    TImage &image_;
    const TDrawRecord &record_;
    const rotation::TScanRows *rows_ = nullptr;
    TMagnifier *target_ = nullptr;
    TMagnifier *source_ = nullptr;
    QBoxLayout *views_ = nullptr;
    QBoxLayout *body_ = nullptr;
    bool stacked_ = false;
    rotation::TPoint pixel_;
    bool placed_ = false;
    // The scan replayed with its history, for the picture as it stands;
    // made again after every command.
    std::unique_ptr<rotation::TExplainedPicture> explained_;
    // The picture painted by generation, while the box is ticked.
    rotation::TRaster generations_;
    bool generationsPainted_ = false; // generations_ is of the picture explained
    // The faults, and the marked pixels in order; made again after every
    // command.
    std::optional<rotation::TFaultMarks> marks_;
    bool marksMade_ = false;
    std::vector<rotation::TPoint> marked_;
    // What the drawing window shows in place of the picture: by generation,
    // with the marks, or both.
    rotation::TRaster shown_;
    int shownKind_ = 0; // 0: the picture itself; else the bits below
};
