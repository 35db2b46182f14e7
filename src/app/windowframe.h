// The window manager's frame around a top-level window, and a window placed
// by its outer rectangle, frame included. Qt places a window by its client
// area and the window manager puts its frame around that; Qt knows the frame
// only once the window is shown, so before that it is asked of the window
// manager (on X, _NET_REQUEST_FRAME_EXTENTS).
#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>

#include <functional>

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
// has told it).
QMargins ShownFrame(const QWidget *window);

// Keeps a top-level window where its outer rectangle belongs: placed with
// the frame as best known (Qt's once shown, else the window manager's
// answer), and placed once more when the window shows with a frame that
// differs from the one it was placed with. The window manager may frame a
// window only after it is shown, and without moving it (twm); on X the
// placement hears of the window being reparented or configured or of its
// _NET_FRAME_EXTENTS, which Qt tells nobody. A child of the window.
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
    QMargins Frame();
    void Apply(const QMargins &frame);
    void CheckShownFrame();

    QWidget *window_;
    std::function<QRect(const QMargins &)> outer_;
    // The frame as asked for before the first show, in Qt's pixels.
    QMargins askedFrame_;
    bool frameAsked_ = false;
    QMargins placedWith_;
    // Until the window is shown with its real frame known.
    bool settled_ = false;
    bool checkQueued_ = false;
};
