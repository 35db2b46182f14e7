#include "app/windowsystem.h"

#include "app/commandline.h"

#include <QAbstractNativeEventFilter>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QWidget>
#include <QWindow>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The platform's name without its arguments ("xcb:foo" is xcb).
QString PlatformName(const QString &platform)
{
    return platform.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
}

struct TFree {
    void operator()(void *p) const { std::free(p); }
};
template <class T>
using TReply = std::unique_ptr<T, TFree>;

xcb_atom_t Atom(xcb_connection_t *c, const char *name)
{
    const TReply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Up to `count` 32-bit values of a property of the given type.
std::vector<uint32_t> Property(xcb_connection_t *c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type,
                               uint32_t count)
{
    const TReply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, count), nullptr));
    if (!r || r->type != type || r->format != 32)
        return {};
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r.get()));
    return std::vector<uint32_t>(v, v + xcb_get_property_value_length(r.get()) / 4);
}

// A window manager answers a request for the frame within a few
// milliseconds; one that is busy gets this long before the window is shown
// without it (and moved once the frame is known).
constexpr int kFrameAnswerMs = 1000;

class TFrameWatch final : public QAbstractNativeEventFilter {
public:
    explicit TFrameWatch(void (*changed)(QWidget *)) : changed_(changed) {}

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *e = static_cast<const xcb_generic_event_t *>(message);
        xcb_window_t w = XCB_NONE;
        switch (e->response_type & 0x7f) {
        case XCB_REPARENT_NOTIFY:
            w = reinterpret_cast<const xcb_reparent_notify_event_t *>(e)->window;
            break;
        case XCB_CONFIGURE_NOTIFY:
            w = reinterpret_cast<const xcb_configure_notify_event_t *>(e)->window;
            break;
        case XCB_PROPERTY_NOTIFY:
            w = reinterpret_cast<const xcb_property_notify_event_t *>(e)->window;
            break;
        default:
            return false;
        }
        if (QWidget *widget = QWidget::find(w))
            changed_(widget);
        return false; // Qt handles the event as ever
    }

private:
    void (*changed_)(QWidget *);
};

} // namespace

TWindowSystem ChooseWindowSystem(const TCommandLine &line, const QProcessEnvironment &environment)
{
    TWindowSystem s;
    s.WaylandSession = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() ||
                       environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
    // -platform wins over QT_QPA_PLATFORM, as in Qt.
    QString platform = line.Platform;
    if (platform.isEmpty())
        platform = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    if (platform.isEmpty()) {
        // Qt itself would pick its Wayland platform in a Wayland session;
        // everywhere else, on this system, X.
        platform = QStringLiteral("xcb");
        if (s.WaylandSession)
            s.AskFor = "xcb";
    }
    // A list ("wayland;xcb") is tried in its order.
    s.Platforms = platform.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (s.Platforms.isEmpty())
        s.Platforms = QStringList{platform};
    s.Display = line.Display.isEmpty() ? environment.value(QStringLiteral("DISPLAY")) : line.Display;
    s.PluginPath = line.PluginPath.isEmpty() ? environment.value(QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH"))
                                             : line.PluginPath;
    s.WaylandDisplay = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
    s.RuntimeDir = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    s.WaylandSocketGiven = !environment.value(QStringLiteral("WAYLAND_SOCKET")).isEmpty();
    return s;
}

TDisplayCheck::TDisplayCheck(const QString &name)
{
    const QByteArray display = name.toLocal8Bit();
    connection_ = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    opened_ = connection_ && xcb_connection_has_error(connection_) == 0;
}

TDisplayCheck::~TDisplayCheck()
{
    xcb_disconnect(connection_);
}

QString WindowSystemRefusal(const TWindowSystem &system, const TPlatformProbe &probe)
{
    const QStringList plugins = probe.Plugins();
    QStringList reasons;
    bool pluginMissing = false;
    bool displayFailed = false;
    for (const QString &platform : system.Platforms) {
        const QString name = PlatformName(platform);
        QString reason;
        // Where no plugin at all is found, Qt looks where this cannot
        // (a qt.conf of its own): the plugin is left for Qt to find.
        if (!plugins.isEmpty() && !plugins.contains(name)) {
            reason = QStringLiteral("Qt has no platform plugin %1 here").arg(Quoted(name));
            // the plugins there are, once
            if (!pluginMissing)
                reason += QStringLiteral(" (it has %1)").arg(plugins.join(QStringLiteral(", ")));
            pluginMissing = true;
        } else if (name == QLatin1String("xcb")) {
            if (!probe.DisplayOpens(system.Display)) {
                reason = QStringLiteral("cannot open the display %1").arg(Quoted(system.Display));
                displayFailed = true;
            }
        } else if (name.startsWith(QLatin1String("wayland")) && !system.WaylandSocketGiven) {
            const QString socket = WaylandSocketPath(system);
            if (socket.isEmpty())
                reason = QStringLiteral("no Wayland display: XDG_RUNTIME_DIR is not set");
            else if (!probe.CompositorAnswers(socket))
                reason = QStringLiteral("no Wayland compositor answers at %1").arg(Quoted(socket));
        }
        if (reason.isEmpty())
            return QString();
        reasons << reason;
    }
    QString line = reasons.size() == 1 ? reasons.first()
                                       : QStringLiteral("none of the platforms %1 can be used: %2")
                                             .arg(Quoted(system.Platforms.join(QLatin1Char(';'))),
                                                  reasons.join(QStringLiteral("; ")));
    if (displayFailed && reasons.size() == 1)
        line += system.WaylandSession && !system.AskFor.isEmpty()
                    ? QStringLiteral("; in a Wayland session it needs XWayland")
                    : QStringLiteral("; it needs an X server or a Wayland session");
    return line;
}

QStringList PlatformPlugins(const QString &pluginPath)
{
    QStringList folders;
    if (!pluginPath.isEmpty())
        folders << pluginPath; // the plugins themselves, not a "platforms" folder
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

QString WaylandSocketPath(const TWindowSystem &system)
{
    const QString name = system.WaylandDisplay.isEmpty() ? QStringLiteral("wayland-0") : system.WaylandDisplay;
    if (name.startsWith(QLatin1Char('/')))
        return name;
    if (system.RuntimeDir.isEmpty())
        return QString();
    return system.RuntimeDir + QLatin1Char('/') + name;
}

bool SocketAnswers(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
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
}

QMargins AskFrameExtents(QWidget *window)
{
    // The window is made here on every platform, as the request needs it on
    // X: a window with a parent (a dialog) gives every widget of that
    // parent a native window then, and the offscreen platform the tests run
    // on has the same windows as X.
    const auto w = static_cast<xcb_window_t>(window->winId());
    // (the offscreen platform has an X interface too, without a connection)
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c =
        x11 && QGuiApplication::platformName() == QLatin1String("xcb") ? x11->connection() : nullptr;
    if (!c)
        return QMargins();
    const TReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
    if (!geometry)
        return QMargins();
    const xcb_window_t root = geometry->root;

    // A window manager that runs names a window of its own on the root, and
    // that window names itself (a stale property of one that ended does not).
    const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
    const std::vector<uint32_t> wm = Property(c, root, check, XCB_ATOM_WINDOW, 1);
    if (wm.empty() || Property(c, wm[0], check, XCB_ATOM_WINDOW, 1) != wm)
        return QMargins();
    const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const std::vector<uint32_t> supported = Property(c, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 1024);
    if (std::find(supported.begin(), supported.end(), request) == supported.end())
        return QMargins();

    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = request;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&ev));
    xcb_flush(c);
    // The answer is a property on the window. Qt's own thread reads this
    // connection's events, so the property is read until it is there.
    const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const std::vector<uint32_t> e = Property(c, w, extents, XCB_ATOM_CARDINAL, 4);
        if (e.size() == 4) // left, right, top, bottom
            return QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3]));
        if (waited.elapsed() > kFrameAnswerMs)
            return QMargins();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

QMargins FrameBeforeShow(QWidget *window)
{
    const QMargins device = AskFrameExtents(window);
    const qreal ratio = window->devicePixelRatioF();
    return QMargins(qRound(device.left() / ratio), qRound(device.top() / ratio), qRound(device.right() / ratio),
                    qRound(device.bottom() / ratio));
}

QMargins ShownFrame(const QWidget *window)
{
    // Qt's window asks the window system afresh after each configure; the
    // widget's own frame geometry can lag behind where the window was
    // framed without being moved.
    const QWindow *w = window->windowHandle();
    return w ? w->frameMargins() : QMargins();
}

void WatchWindowFrames(void (*changed)(QWidget *window))
{
    static TFrameWatch *watch = nullptr;
    if (watch || !qApp)
        return;
    watch = new TFrameWatch(changed); // lives as long as the process
    qApp->installNativeEventFilter(watch);
}
