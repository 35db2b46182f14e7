#include "app/windowsystem.h"

#include "app/commandline.h"
#include "core/exitstatus.h"
#include "qtsurface/heldstandarderror.h"
#include "qtsurface/unscaledpixels.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPluginLoader>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// The platform's name as Qt reads it from an entry of the list: the first
// of its parts between colons that is not empty ("xcb:nomitshm" is xcb),
// in lower case, nothing trimmed (" xcb" is no platform Qt has); empty
// when there is none.
QByteArray PlatformName(const QByteArray &entry)
{
    for (const QByteArray &part : entry.split(':'))
        if (!part.isEmpty())
            return part.toLower();
    return QByteArray();
}

// Where the Wayland platform connects, as the Wayland library finds it;
// empty when it cannot tell (no XDG_RUNTIME_DIR).
QByteArray WaylandSocketPath(const TWindowSystem &system)
{
    const QByteArray name = system.WaylandDisplay.isEmpty() ? QByteArray("wayland-0") : system.WaylandDisplay;
    if (name.startsWith('/'))
        return name;
    if (system.RuntimeDir.isEmpty())
        return QByteArray();
    return system.RuntimeDir + '/' + name;
}

// The screen part of an X display's name, as libxcb reads it: what follows
// the "." after the display's number (":0.1" is "1"); empty when there is
// none.
QByteArray ScreenInName(const QByteArray &display)
{
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = colon < 0 ? -1 : display.indexOf('.', colon + 1);
    return dot < 0 ? QByteArray() : display.mid(dot + 1);
}

// Whether the screen part of the name is the number libxcb made of it. It
// keeps the screen in an int: "99999999999" becomes 1215752191, and
// "4294967296" screen 0.
bool ScreenReadAsNamed(const QByteArray &display, int screen)
{
    const QByteArray named = ScreenInName(display);
    if (named.isEmpty())
        return true;
    errno = 0;
    char *end = nullptr;
    const long long value = std::strtoll(named.constData(), &end, 10);
    return errno != ERANGE && value == screen;
}

// Why the X display cannot be used, in words; empty when it can.
QString DisplayProblem(const QByteArray &display, const TDisplayAnswer &answer)
{
    using TKind = TDisplayAnswer::TKind;
    switch (answer.Kind) {
    case TKind::Opened:
        return QString();
    case TKind::NoServer:
        return QStringLiteral("cannot open the display %1").arg(Quoted(display));
    case TKind::Refused:
        return QStringLiteral("the X server on %1 refused the connection%2")
            .arg(Quoted(display), answer.Reason.isEmpty() ? QString() : ": " + Quoted(answer.Reason));
    case TKind::NoScreen:
        // the screen as the name gives it where libxcb read another number
        return QStringLiteral("the X server on %1 has no screen %2")
            .arg(Quoted(display), ScreenReadAsNamed(display, answer.Screen) ? QString::number(answer.Screen)
                                                                            : Quoted(ScreenInName(display)));
    case TKind::Silent:
        return QStringLiteral("the X server on %1 does not answer (waited %2 seconds)")
            .arg(Quoted(display))
            .arg(TDisplayCheck::kAnswerSeconds);
    }
    return QString();
}

// The state that the check shares with the thread that connects: the
// thread may outlive the check when the server never answers.
struct TConnecting {
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;
    bool GivenUp = false;
    xcb_connection_t *Connection = nullptr;
    int Screen = 0;
};

} // namespace

TWindowSystem ChooseWindowSystem(const TRotationCommandLine &line, const TEnvironment &environment)
{
    TWindowSystem s;
    s.WaylandSession =
        !environment.value("WAYLAND_DISPLAY").isEmpty() || environment.value("XDG_SESSION_TYPE") == "wayland";
    // -platform wins over QT_QPA_PLATFORM, as in Qt.
    QByteArray platform = line.Platform;
    if (platform.isEmpty())
        platform = environment.value("QT_QPA_PLATFORM");
    if (platform.isEmpty()) {
        // Qt itself would pick its Wayland platform in a Wayland session;
        // everywhere else, on this system, X. In a Wayland session X is
        // asked for (XWayland) and Wayland is the second choice.
        platform = "xcb";
        if (s.WaylandSession) {
            s.AskFor = "xcb";
            platform = "xcb;wayland";
        }
    }
    // A list ("wayland;xcb") is tried in its order, its empty entries passed over.
    for (const QByteArray &entry : platform.split(';'))
        if (!entry.isEmpty())
            s.Platforms << entry;
    if (s.Platforms.isEmpty())
        s.Platforms = QByteArrayList{platform};
    s.Display = line.Display.isEmpty() ? environment.value("DISPLAY") : line.Display;
    s.PluginPath = line.PluginPath.isEmpty() ? environment.value("QT_QPA_PLATFORM_PLUGIN_PATH") : line.PluginPath;
    s.WaylandDisplay = environment.value("WAYLAND_DISPLAY");
    s.RuntimeDir = environment.value("XDG_RUNTIME_DIR");
    s.WaylandSocketGiven = !environment.value("WAYLAND_SOCKET").isEmpty();
    return s;
}

TDisplayCheck::TDisplayCheck(const QByteArray &name)
{
    using TKind = TDisplayAnswer::TKind;
    // Connected in a thread of its own, to be given up when the server
    // does not answer: xcb_connect waits for it for ever, and Qt's own
    // connection would too. libxcb writes the text of a server that refuses
    // straight to standard error, as it came; it is held, to be quoted.
    const auto state = std::make_shared<TConnecting>();
    QByteArray said;
    {
        const rotation::qt::THeldStandardError library;
        std::thread([state, name] {
            int screen = 0;
            xcb_connection_t *connection = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screen);
            const std::lock_guard<std::mutex> lock(state->Mutex);
            if (state->GivenUp) {
                xcb_disconnect(connection);
                return;
            }
            state->Connection = connection;
            state->Screen = screen;
            state->Finished = true;
            state->Done.notify_one();
        }).detach();
        std::unique_lock<std::mutex> lock(state->Mutex);
        if (!state->Done.wait_for(lock, std::chrono::seconds(kAnswerSeconds), [&] { return state->Finished; })) {
            state->GivenUp = true;
            answer_.Kind = TKind::Silent;
            return;
        }
        connection_ = state->Connection;
        said = library.Text();
    }
    // The screen as libxcb reads it from the name, as Qt's connection does:
    // ":0.-1" is screen -1, which libxcb lets pass (it refuses a screen past
    // the last itself).
    const int screen = state->Screen;
    const int error = xcb_connection_has_error(connection_);
    if (error == 0) {
        // A screen past what an int holds is none the server has, whatever
        // libxcb made of it.
        if (screen < 0 || screen >= xcb_setup_roots_length(xcb_get_setup(connection_)) ||
            !ScreenReadAsNamed(name, screen)) {
            answer_.Kind = TKind::NoScreen;
            answer_.Screen = screen;
        }
    } else if (error == XCB_CONN_CLOSED_INVALID_SCREEN) {
        answer_.Kind = TKind::NoScreen;
        answer_.Screen = screen;
    } else if (!said.isEmpty()) {
        // the server's text, without the line breaks at its end
        while (said.endsWith('\n') || said.endsWith('\r'))
            said.chop(1);
        answer_.Kind = TKind::Refused;
        answer_.Reason = said;
    } else {
        answer_.Kind = TKind::NoServer;
    }
}

TDisplayCheck::~TDisplayCheck()
{
    if (connection_)
        xcb_disconnect(connection_);
}

TPlatformChoice ChoosePlatform(const TWindowSystem &system, const TPlatformProbe &probe)
{
    TPlatformChoice choice;
    const QStringList plugins = probe.Plugins();
    QStringList reasons;
    bool pluginMissing = false;
    bool displayFailed = false;
    // The platforms are the program's choice, not the user's.
    const bool chosenHere = system.WaylandSession && !system.AskFor.isEmpty();
    for (const QByteArray &platform : system.Platforms) {
        const QByteArray name = PlatformName(platform);
        QString reason;
        // Where no plugin at all is found, Qt looks where this cannot
        // (a qt.conf of its own): the plugin is left for Qt to find.
        if (name.isEmpty()) {
            reason = QStringLiteral("%1 names no platform").arg(Quoted(platform));
        } else if (!plugins.isEmpty() && !plugins.contains(QString::fromLatin1(name))) {
            reason = QStringLiteral("Qt has no platform plugin %1 here").arg(Quoted(name));
            // the plugins there are, once
            if (!pluginMissing)
                reason += QStringLiteral(" (it has %1)").arg(plugins.join(QStringLiteral(", ")));
            pluginMissing = true;
        } else if (name == "xcb") {
            const TDisplayAnswer answer = probe.OpenDisplay(system.Display);
            reason = DisplayProblem(system.Display, answer);
            // Qt would stop here for good: a crash, or a wait for ever
            if (answer.Kind == TDisplayAnswer::TKind::NoScreen || answer.Kind == TDisplayAnswer::TKind::Silent)
                return {reason, QByteArray(), QString()};
            displayFailed = answer.Kind == TDisplayAnswer::TKind::NoServer;
        } else if (name.startsWith("wayland") && !system.WaylandSocketGiven) {
            const QByteArray socket = WaylandSocketPath(system);
            if (socket.isEmpty())
                reason = QStringLiteral("no Wayland display: XDG_RUNTIME_DIR is not set");
            else if (!probe.CompositorAnswers(socket))
                reason = QStringLiteral("no Wayland compositor answers at %1").arg(Quoted(socket));
        }
        if (reason.isEmpty()) {
            choice.Platform = platform;
            // X was asked for and cannot be had: Qt's Wayland platform
            // runs the program, though it cannot place its windows.
            if (chosenHere && name != "xcb")
                choice.Note = reasons.join(QStringLiteral("; ")) +
                              QStringLiteral(": running on Wayland, where the compositor places the windows");
            return choice;
        }
        reasons << reason;
    }
    if (chosenHere) {
        choice.Refusal = reasons.join(QStringLiteral("; ")) +
                         QStringLiteral("; in a Wayland session it needs XWayland, or Qt's Wayland plugin and the "
                                        "compositor");
        return choice;
    }
    QString line = reasons.size() == 1
                       ? reasons.first()
                       : QStringLiteral("none of the platforms %1 can be used: %2")
                             .arg(Quoted(system.Platforms.join(';')), reasons.join(QStringLiteral("; ")));
    if (displayFailed && reasons.size() == 1)
        line += QStringLiteral("; it needs an X server or a Wayland session");
    choice.Refusal = line;
    return choice;
}

QString WindowSystemRefusal(const TWindowSystem &system, const TPlatformProbe &probe)
{
    return ChoosePlatform(system, probe).Refusal;
}

QStringList PlatformPlugins(const QByteArray &pluginPath)
{
    QStringList folders;
    if (!pluginPath.isEmpty())
        folders << QFile::decodeName(pluginPath); // the plugins themselves, not a "platforms" folder
    QStringList roots = qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    roots << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    roots << QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    for (const QString &root : roots)
        folders << root + QStringLiteral("/platforms");

    const QString iid = QStringLiteral("org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3");
    QStringList names;
    const auto take = [&](const QJsonObject &description) {
        if (description.value(QStringLiteral("IID")).toString() != iid)
            return;
        const QJsonArray keys =
            description.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
        for (const QJsonValue &key : keys)
            if (!names.contains(key.toString().toLower()))
                names << key.toString().toLower();
    };
    for (const QStaticPlugin &plugin : QPluginLoader::staticPlugins())
        take(plugin.metaData());
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QString &file : dir.entryList(QDir::Files))
            if (QLibrary::isLibrary(file))
                take(QPluginLoader(dir.filePath(file)).metaData());
    }
    names.sort();
    return names;
}

bool SocketAnswers(const QByteArray &file)
{
    sockaddr_un address{};
    if (file.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, file.constData(), static_cast<std::size_t>(file.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answered = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return answered;
}

void ApplyWindowSystem(const TWindowSystem &system)
{
    if (!system.AskFor.isEmpty())
        qputenv("QT_QPA_PLATFORM", system.AskFor);
    rotation::qt::UseUnscaledPixels();
    qputenv("QT_XCB_NO_MITSHM", "1");
}

TPlatformStart::TPlatformStart(const TWindowSystem &system)
    : messages_([platforms = system.Platforms.join(';')](const QString &message) {
          std::fprintf(stderr, "%s: cannot start Qt's platform %s: %s\n", kRotationName,
                       qPrintable(Quoted(platforms)),
                       qPrintable(Quoted(message.section(QLatin1Char('\n'), 0, 0).toUtf8())));
          std::fflush(stderr);
          _exit(rotation::kExitFailure);
      })
{}

TPlatformStart::~TPlatformStart()
{
    messages_.SayHeld();
}
