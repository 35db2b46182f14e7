// The window manager's frame around a top-level window, and a window placed
// by its outer rectangle, frame included. Qt places a window by its client
// area and the window manager puts its frame around that; Qt knows the frame
// only once the window is shown, so before that it is asked of the window
// manager (on X, _NET_REQUEST_FRAME_EXTENTS).
#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <functional>
#include <optional>

class QWidget;

// The frame around a top-level window that is not shown yet, in Qt's pixels,
// so that the window can be given its outer position and size before it
// appears. The window is made (winId) here on every platform: a window with
// a parent (a dialog) gives every widget of that parent a native window
// then, and the offscreen platform the tests run on has the same windows as
// X. No margins where there is no X window manager, or one that does not
// answer.
QMargins FrameBeforeShow(QWidget *window);

// The frame around a window, as Qt knows it (none before the window manager
// has told it). Where the window manager names no frame (twm), Qt measures
// it from the window that the window manager put around the client.
QMargins ShownFrame(const QWidget *window);

// On X under a window manager that names itself (EWMH): the frame is what
// it tells in the window's _NET_FRAME_EXTENTS, and nothing else. The window
// it puts around the client is no measure there: weston's holds a shadow of
// 32 pixels, KWin's is 1 x 1 until it has framed the window, and Qt's own
// frame margins, measured from it where the property is not there yet,
// come out negative.
bool FrameToldByExtents(QWidget *window);

// That frame, in Qt's pixels, once the window manager has told it.
std::optional<QMargins> ToldFrame(QWidget *window);

// Keeps a top-level window where its outer rectangle belongs: placed with
// the frame as best known, and placed once more when the frame known
// differs from the one it was placed with. Under a window manager that
// tells its frame (FrameToldByExtents) that is at every change of the
// frame told, while the window stands where it was placed, and no frame
// until it is told (weston never tells: its windows keep the size asked
// for); under any other, once, when the window shows with its frame
// (twm frames a window only after it is shown, and without moving it). On
// X the placement hears of the window being reparented or configured or of
// its _NET_FRAME_EXTENTS, which Qt tells nobody. A child of the window.
class TWindowPlacement : public QObject {
    Q_OBJECT
public:
    // `outer` gives the outer rectangle for a frame (a size kept as a client
    // size grows by the frame).
    TWindowPlacement(QWidget *window, std::function<QRect(const QMargins &frame)> outer);

    // Places the window now.
    void Place();

    // The window manager may just have framed the window, or changed its
    // frame: checked at the next pass of the event loop.
    void FrameMayHaveChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The frame as told or shown, if it is known yet.
    std::optional<QMargins> KnownFrame();
    QMargins Frame();
    void Apply(const QMargins &frame);
    void CheckShownFrame();

    QWidget *window_;
    std::function<QRect(const QMargins &)> outer_;
    // The frame as asked for before the first show, in Qt's pixels.
    QMargins askedFrame_;
    bool frameAsked_ = false;
    QMargins placedWith_;
    // The client corner the window was given then.
    QPoint placedAt_;
    // Whether the frame is told by _NET_FRAME_EXTENTS, found out once.
    bool sourceKnown_ = false;
    bool byExtents_ = false;
    // A frame other than none has been told.
    bool framed_ = false;
    // Until the window is shown with its real frame known (where it is not
    // told).
    bool settled_ = false;
    bool checkQueued_ = false;
};
