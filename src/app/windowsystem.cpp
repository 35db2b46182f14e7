#include "windowsystem.h"

#include "commandline.h"

#include <xcb/xcb.h>

namespace
{

// The platform's name without its arguments ("xcb:foo" is xcb).
QString PlatformName(const QString &spec)
{
    return spec.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
}

} // namespace

TWindowSystem ChooseWindowSystem(const TCommandLine &line, const QProcessEnvironment &environment)
{
    TWindowSystem s;
    s.WaylandSession = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()
        || environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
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
    // A list ("xcb;wayland") lets Qt fall back by itself: no check then.
    s.UsesX = PlatformName(platform) == QLatin1String("xcb");
    s.Display = line.Display.isEmpty() ? environment.value(QStringLiteral("DISPLAY")) : line.Display;
    return s;
}

bool CanOpenXDisplay(const QString &name)
{
    const QByteArray display = name.toLocal8Bit();
    xcb_connection_t *c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    const bool ok = c && xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    return ok;
}

QString NoDisplayMessage(const TWindowSystem &system)
{
    const QString tried = QStringLiteral("rotation: cannot open the display '%1'; ").arg(system.Display);
    if (system.WaylandSession && !system.AskFor.isEmpty())
        return tried + QStringLiteral("in a Wayland session it needs XWayland");
    return tried + QStringLiteral("it needs an X server or a Wayland session");
}

void ApplyWindowSystem(const TWindowSystem &system)
{
    if (!system.AskFor.isEmpty())
        qputenv("QT_QPA_PLATFORM", system.AskFor);
}
