// The drawing window: one picture, the world window over it and the
// operations of the drawing surface.
#pragma once

#include "application.h"
#include "command.h"
#include "pacer.h"
#include "surface.h"

#include <QImage>
#include <QPointer>
#include <QRegion>

#include <memory>
#include <vector>

class QFrame;

// The image control: shows the picture 1:1. It keeps a copy of the picture
// in the window system's own pixel format and brings it up to date only
// where the raster changed, so that a repaint after one row costs what that
// row changed, not the whole picture. After a row of the scan the raster
// tells, row by row, the span of columns written (a rotated row of text
// writes short spans in a hundred or more rows, many of them over red
// already there); within those spans the control compares the raster with
// the display copy and repaints a few rectangles around the pixels that
// differ.
class TImage : public QWidget {
    Q_OBJECT
public:
    TImage(rotation::TDrawingSurface &surface, QWidget *parent);

    // Repaints the control now, with the current content of the picture,
    // without taking any message from the queue.
    void Repaint();

    // Counted for tests: every Repaint call.
    int RepaintCount = 0;

    // The picture as the control shows it (for tests and screenshots).
    const QImage &DisplayCopy() const { return display_; }

    // Brings the display copy up to date with the raster; returns an area
    // that holds every pixel that changed.
    QRegion SyncDisplay();

signals:
    // After every Repaint, once the screen shows the picture.
    void Repainted();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void TakeOver(int y, int left, int right);
    // Changed spans of neighbouring rows are joined into one rectangle while
    // it holds no more than kJoinWaste pixels that did not change. On the
    // raster engine alone a rectangle costs as much as some 4000 pixels
    // (0.75 us against 0.2 ns), but on X every pixel painted is also sent to
    // the server in the request; there a "Draw" at 60 degrees was quickest
    // with little waste (bench/README.md), and offscreen it made no
    // difference that showed.
    static constexpr long kJoinWaste = 64;

    rotation::TDrawingSurface &surface_;
    QImage display_;
    // kept between calls, so that no repaint allocates
    std::vector<rotation::TRowSpan> dirty_;
    QList<QRect> rects_;
};

class TDraw2D : public TForm, public rotation::TDrawingSurface, private rotation::TPictureListener {
    Q_OBJECT
public:
    TDraw2D();
    ~TDraw2D() override;

    QFrame *Panel1 = nullptr;
    TImage *Image1 = nullptr;

    // The panel, the image control and the raster become W x H pixels, the
    // raster 24-bit, and the window is shown.
    void SetDrawingSize(int W, int H);

    // What the rotation command needs of the window system.
    rotation::TCommandHost &CommandHost();

    // Spreads a scan over a number of seconds (none by default).
    TPacer &Pacer() { return pacer_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void PictureInvalidated() override;

    class THost;
    std::unique_ptr<THost> host_;
    TPacer pacer_;
    QList<QPointer<QWidget>> hiddenWithMe_;
};

// The drawing window, set while the control panel is being created.
extern TDraw2D *Draw2D;
