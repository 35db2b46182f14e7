// The window system the program runs on, chosen and checked before Qt
// starts: Qt ends the process with an abort when it cannot open its display.
#pragma once

#include <QByteArray>
#include <QMargins>
#include <QProcessEnvironment>
#include <QString>

class QWidget;
struct TCommandLine;
struct xcb_connection_t;

struct TWindowSystem {
    // What to ask Qt for through QT_QPA_PLATFORM; empty leaves it as it is.
    QByteArray AskFor;
    // The X platform will be used, and only it: its display is checked first.
    bool UsesX = false;
    // The X display it opens: -display, or DISPLAY ("" when neither is set).
    QString Display;
    bool WaylandSession = false;
};

// In a Wayland session the program asks for X (XWayland), unless
// QT_QPA_PLATFORM or -platform names a platform: only on X can it place its
// windows where they belong.
TWindowSystem ChooseWindowSystem(const TCommandLine &line, const QProcessEnvironment &environment);

// A connection to the X display, opened to see that it can be, and held
// until Qt has its own: an X server that loses its last client resets
// itself (Xvfb does), and Qt connecting right after a check that closed at
// once would meet it mid-reset.
class TDisplayCheck {
public:
    explicit TDisplayCheck(const QString &name);
    ~TDisplayCheck();
    TDisplayCheck(const TDisplayCheck &) = delete;
    TDisplayCheck &operator=(const TDisplayCheck &) = delete;

    bool Opened() const { return opened_; }

private:
    xcb_connection_t *connection_ = nullptr;
    bool opened_ = false;
};

// The one line shown when the display cannot be opened.
QString NoDisplayMessage(const TWindowSystem &system);

// The settings the program runs with, before the application object is
// made; see PrepareWindowSystem. Sets QT_QPA_PLATFORM when `system` asks.
void ApplyWindowSystem(const TWindowSystem &system);

// The window manager's frame around a top-level window that is not shown
// yet, in the window system's pixels: asked for with
// _NET_REQUEST_FRAME_EXTENTS, so that the window can be given its outer
// position and size before it appears. No margins where there is no X
// window manager, or one that does not answer.
QMargins AskFrameExtents(QWidget *window);

// The same in Qt's pixels (the window system's divided by the device pixel
// ratio).
QMargins FrameBeforeShow(QWidget *window);

// Has `changed` called with a top-level window whose frame the window
// manager may just have set or changed: on X, when the window is
// reparented or configured or its _NET_FRAME_EXTENTS set. Qt tells none of
// this itself, and a window manager that frames a window without moving it
// sends the window nothing else. Once per process; later calls do nothing.
void WatchWindowFrames(void (*changed)(QWidget *window));

// The frame around a window, as Qt knows it (none before the window manager
// has told it).
QMargins ShownFrame(const QWidget *window);
