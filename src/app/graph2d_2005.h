// The drawing window: one picture, the world window over it and the
// operations of the drawing surface.
#pragma once

#include "app/form.h"
#include "app/pacer.h"
#include "core/scanmethod.h"
#include "core/surface.h"

#include <QPointer>

#include <memory>

class QFrame;
class TDrawRecord;
class TExplainWindow;
class TScanWindow;
class TImage;

namespace rotation {
class TCommandHost;
}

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

    // The method every "Draw" rotates by (--method): the program's own scan
    // unless the command line names another.
    rotation::TScanMethod ScanMethod = rotation::TScanMethod::Forward;

    // What the explain window knows of the last "Draw".
    TDrawRecord &DrawRecord() { return *record_; }
    // The explain window, once a click on the picture has opened it.
    TExplainWindow *ExplainWindow() const { return explain_; }

    // The "Scan" window (--step, --pace), made and shown beside this one;
    // null unless opened.
    void OpenScanWindow();
    TScanWindow *ScanWindow() const { return scan_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void PictureInvalidated() override;

    void ExplainPixel(int x, int y);

    class THost;
    std::unique_ptr<THost> host_;
    TDrawRecord *record_ = nullptr;
    TExplainWindow *explain_ = nullptr;
    TScanWindow *scan_ = nullptr;
    void FollowScan();
    TPacer pacer_;
    QList<QPointer<QWidget>> hiddenWithMe_;
};

// The drawing window, set while the control panel is being created.
extern TDraw2D *Draw2D;
