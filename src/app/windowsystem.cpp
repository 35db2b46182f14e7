#include "app/windowsystem.h"

#include "app/commandline.h"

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

#include <cstring>

namespace {

// The platform's name without its arguments ("xcb:foo" is xcb).
QString PlatformName(const QString &platform)
{
    return platform.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
}

// Where the Wayland platform connects, as the Wayland library finds it;
// empty when it cannot tell (no XDG_RUNTIME_DIR).
QString WaylandSocketPath(const TWindowSystem &system)
{
    const QString name = system.WaylandDisplay.isEmpty() ? QStringLiteral("wayland-0") : system.WaylandDisplay;
    if (name.startsWith(QLatin1Char('/')))
        return name;
    if (system.RuntimeDir.isEmpty())
        return QString();
    return system.RuntimeDir + QLatin1Char('/') + name;
}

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
