// The explain window: after a "Draw", a click on a pixel of the picture
// says why it is what it is, in the core's words, with the two magnified
// views (the pixel with the rotated points around it, and where it came
// from) and the totals of the scan. The arrow keys move the pixel, Escape
// closes the window. A window of its own beside the drawing window; the
// designed windows, picture and repaints stay as they are.
#pragma once

#include "app/form.h"
#include "core/explainedpicture.h"

#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class TDrawRecord;
class TImage;
class TMagnifier;

namespace rotation {
class TDrawingSurface;
}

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

    QLabel *Heading = nullptr;         // the pixel, or what stands in the way
    QPlainTextEdit *Words = nullptr;   // the explanation
    QLabel *Totals = nullptr;          // the totals of the scan
    QCheckBox *ByGeneration = nullptr; // "Colour copies by generation"
    // The layers below the reason, shown on request; the choice holds for
    // every pixel explained after it, as long as the program runs.
    QCheckBox *ShowNumbers = nullptr;
    QCheckBox *ShowBits = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void Refresh();
    void Move(int dx, int dy);
    void ShowGenerations();
    // Where the window goes: beside the drawing window where the screen has
    // room, else where it covers the least of it, always on the screen.
    QRect Beside(const QSize &size) const;

    const rotation::TDrawingSurface &surface_;
    TImage &image_;
    const TDrawRecord &record_;
    TMagnifier *target_ = nullptr;
    TMagnifier *source_ = nullptr;
    rotation::TPoint pixel_;
    bool placed_ = false;
    // The scan replayed with its history, for the picture as it stands;
    // made again after every command.
    std::unique_ptr<rotation::TExplainedPicture> explained_;
    // The picture painted by generation, while the box is ticked.
    rotation::TRaster generations_;
    bool generationsPainted_ = false; // generations_ is of the picture explained
};
