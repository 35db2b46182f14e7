// The window system the program runs on, chosen and checked before Qt
// starts: Qt ends the process with an abort when it cannot open its display.
#pragma once

#include <QByteArray>
#include <QMargins>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
struct TCommandLine;
struct xcb_connection_t;

struct TWindowSystem {
    // What to ask Qt for through QT_QPA_PLATFORM; empty leaves it as it is.
    QByteArray AskFor;
    // The platforms Qt will try, in its order, each as asked for
    // ("xcb", "wayland", "xcb:nomitshm"): -platform, or QT_QPA_PLATFORM, or
    // X.
    QStringList Platforms;
    // The X display it opens: -display, or DISPLAY ("" when neither is set).
    QString Display;
    // Where Qt looks for platform plugins first: -platformpluginpath, or
    // QT_QPA_PLATFORM_PLUGIN_PATH.
    QString PluginPath;
    // The Wayland compositor's socket: WAYLAND_DISPLAY (wayland-0 when not
    // set) in XDG_RUNTIME_DIR, unless it is a path; WAYLAND_SOCKET, an open
    // one handed over.
    QString WaylandDisplay;
    QString RuntimeDir;
    bool WaylandSocketGiven = false;
    bool WaylandSession = false;
};

// In a Wayland session the program asks for X (XWayland), unless
// QT_QPA_PLATFORM or -platform names a platform: only on X can it place its
// windows where they belong.
TWindowSystem ChooseWindowSystem(const TCommandLine &line, const QProcessEnvironment &environment);

// What the check of the platforms learns from the system.
struct TPlatformProbe {
    // The platforms Qt has plugins for, in lower case.
    std::function<QStringList()> Plugins;
    // The X display can be opened.
    std::function<bool(const QString &display)> DisplayOpens;
    // A Wayland compositor listens on the socket.
    std::function<bool(const QString &socket)> CompositorAnswers;
};

// Qt ends the process with an abort (and many lines) when none of the
// platforms asked for can be used. This looks at them in Qt's order and
// returns empty at the first that can be used (Qt falls back past the
// others by itself); when none can, it returns one line telling why,
// without the program's name. A platform can be used when Qt has its
// plugin and, for X, the display opens, for Wayland, a compositor answers.
QString WindowSystemRefusal(const TWindowSystem &system, const TPlatformProbe &probe);

// The platforms whose plugins Qt finds: in `pluginPath`, in the "platforms"
// folders of QT_PLUGIN_PATH, of Qt's plugin folder and of the program's
// folder, and those built in. Reads the plugins' descriptions, loads none.
QStringList PlatformPlugins(const QString &pluginPath);

// Where the Wayland platform connects, as the Wayland library finds it;
// empty when it cannot tell (no XDG_RUNTIME_DIR, or WAYLAND_SOCKET).
QString WaylandSocketPath(const TWindowSystem &system);

// Something listens on the local socket `path`.
bool SocketAnswers(const QString &path);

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
