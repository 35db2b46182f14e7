// The window system the program runs on, chosen and checked before Qt
// starts: Qt ends the process with an abort when it cannot open its display,
// and crashes or waits for ever on some displays that it does open.
#pragma once

#include "app/commandline.h"
#include "qtsurface/heldmessages.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <functional>

struct xcb_connection_t;

struct TWindowSystem {
    // What to ask Qt for through QT_QPA_PLATFORM; empty leaves it as it is.
    QByteArray AskFor;
    // The platforms Qt will try, in its order, each as asked for
    // ("xcb", "wayland", "xcb:nomitshm"): -platform, or QT_QPA_PLATFORM, or
    // X.
    QByteArrayList Platforms;
    // The X display it opens: -display, or DISPLAY ("" when neither is set).
    QByteArray Display;
    // Where Qt looks for platform plugins first: -platformpluginpath, or
    // QT_QPA_PLATFORM_PLUGIN_PATH.
    QByteArray PluginPath;
    // The Wayland compositor's socket: WAYLAND_DISPLAY (wayland-0 when not
    // set) in XDG_RUNTIME_DIR, unless it is a path; WAYLAND_SOCKET, an open
    // one handed over.
    QByteArray WaylandDisplay;
    QByteArray RuntimeDir;
    bool WaylandSocketGiven = false;
    bool WaylandSession = false;
};

// In a Wayland session the program asks for X (XWayland), and for Wayland
// where X cannot be had, unless QT_QPA_PLATFORM or -platform names a
// platform: only on X can it place its windows where they belong.
TWindowSystem ChooseWindowSystem(const TRotationCommandLine &line, const TEnvironment &environment);

// What opening an X display found.
struct TDisplayAnswer {
    enum class TKind {
        Opened,   // Qt can use it
        NoServer, // nothing answered there (Qt goes on to the next platform asked for)
        Refused,  // the server refused the connection (Qt goes on too)
        NoScreen, // the server has no such screen (Qt would crash)
        Silent,   // the server does not answer (Qt would wait for ever)
    };
    TKind Kind = TKind::Opened;
    // Refused: the text the server gave, as it came, if it gave one.
    QByteArray Reason;
    // NoScreen: the screen that the name asks for.
    int Screen = 0;
};

// What the check of the platforms learns from the system.
struct TPlatformProbe {
    // The platforms Qt has plugins for, in lower case.
    std::function<QStringList()> Plugins;
    // Opens the X display.
    std::function<TDisplayAnswer(const QByteArray &display)> OpenDisplay;
    // A Wayland compositor listens on the socket.
    std::function<bool(const QByteArray &socket)> CompositorAnswers;
};

// Qt ends the process with an abort (and many lines) when none of the
// platforms asked for can be used. This looks at them in Qt's order, each
// name read as Qt reads it, and returns empty at the first that can be used
// (Qt falls back past the others by itself); when none can, or one would
// stop Qt for good (a display that does not answer, or lacks the screen
// asked for), it returns one line telling why, without the program's name.
// A platform can be used when Qt has its plugin and, for X, the display
// opens, for Wayland, a compositor answers; whether another starts is
// seen when it does (TPlatformStart).
QString WindowSystemRefusal(const TWindowSystem &system, const TPlatformProbe &probe);

// The same check, and what it found usable.
struct TPlatformChoice {
    // One line telling why no platform can be used; empty when one can.
    QString Refusal;
    // The first platform asked for that can be used (empty when refused).
    QByteArray Platform;
    // Where the program asked for X in a Wayland session and runs on
    // Wayland instead: one line saying why, and that the compositor places
    // the windows there; empty otherwise.
    QString Note;
};
TPlatformChoice ChoosePlatform(const TWindowSystem &system, const TPlatformProbe &probe);

// The platforms whose plugins Qt finds: in `pluginPath`, in the "platforms"
// folders of QT_PLUGIN_PATH, of Qt's plugin folder and of the program's
// folder, and those built in. Reads the plugins' descriptions, loads none.
QStringList PlatformPlugins(const QByteArray &pluginPath);

// Something listens on the local socket `path`.
bool SocketAnswers(const QByteArray &path);

// A connection to the X display, opened to see that it can be, and held
// until Qt has its own: an X server that loses its last client resets
// itself (Xvfb does), and Qt connecting right after a check that closed at
// once would meet it mid-reset. The screen that the name asks for is
// checked against the server's, and a server that has not answered within
// kAnswerSeconds is given up.
class TDisplayCheck {
public:
    static constexpr int kAnswerSeconds = 5;

    explicit TDisplayCheck(const QByteArray &name);
    ~TDisplayCheck();
    TDisplayCheck(const TDisplayCheck &) = delete;
    TDisplayCheck &operator=(const TDisplayCheck &) = delete;

    const TDisplayAnswer &Answer() const { return answer_; }

private:
    xcb_connection_t *connection_ = nullptr;
    TDisplayAnswer answer_;
};

// The settings the program runs with, set in its environment before the
// application object is made: QT_QPA_PLATFORM when `system` asks for a
// platform (a default TWindowSystem leaves it as it is). Window positions
// and sizes are screen pixels (no scaling). On X, window contents go to the
// server in ordinary requests rather than through shared memory: the
// drawing window is repainted some 150 times in a "Draw", a few small
// rectangles each time, and with shared memory Qt waits for the server (a
// round trip) before painting over pixels it sent since the last wait,
// which a rotated row next to the one before nearly always does. Without
// shared memory nothing waits; the pixels are copied once more, into the
// request.
void ApplyWindowSystem(const TWindowSystem &system);

// Qt's start on the platform (the application object made, the windows
// created and shown). A platform plugin that cannot start there ends the
// process with a fatal error of Qt's, an abort after lines of its own:
// eglfs without a DRM device, linuxfb without a frame buffer, a platform's
// configuration file that is not there. While an object of this class
// lives, Qt's messages are held: a fatal one ends the program with one line
// naming the platform and Qt's reason, status 1; once the start is over,
// the others are said as Qt would have said them.
class TPlatformStart {
public:
    explicit TPlatformStart(const TWindowSystem &system);
    ~TPlatformStart();
    TPlatformStart(const TPlatformStart &) = delete;
    TPlatformStart &operator=(const TPlatformStart &) = delete;

private:
    rotation::qt::THeldQtMessages messages_;
};
