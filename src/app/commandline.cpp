#include "app/commandline.h"

#include "core/command.h"
#include "core/exitstatus.h"
#include "core/explanation.h"
#include "core/seconds.h"
#include "qtsurface/usage.h"

#include <QCommandLineParser>

#include <optional>
#include <unistd.h>

namespace {

using rotation::qt::ArgumentBytes;

// The variable that gives the pace when --pace does not.
constexpr char kPaceVariable[] = "ROTATION_PACE";

// The factor by which Qt scales both windows, read by Qt itself once it
// starts (as QByteArray::toDouble reads it: blanks around it, a sign, an
// exponent; empty or not a number is no scaling). Taken from 1 to 8, and
// refused as a bad option otherwise: below 1 a pixel of the screen would
// show more than one pixel of the picture, which could then no longer be
// watched pixel by pixel (and at 0 or below Qt crashes or waits for ever
// with no window); at 8 the drawing window is some 4 200 pixels high, as
// much as the largest screens show (8K, 4 320 rows), with 64 MB for its
// picture on the screen. Beyond that no screen shows the window whole, and
// it takes the memory by the square of the factor (at 100, 32 700 x 32 700
// pixels, 5.2 GB). The help text names the range.
constexpr char kScaleVariable[] = "QT_SCALE_FACTOR";
constexpr double kSmallestScale = 1;
constexpr double kLargestScale = 8;

// The program's own options, in the order --help lists them. A new option
// is one member here, one line in All(), and its reading in
// ParseRotationCommandLine.
struct TOptions {
    QCommandLineOption Display{"display", "the X display to open (default: $DISPLAY)", "NAME"};
    QCommandLineOption Iconic{"iconic", "start minimized: the drawing window, and with it the\n"
                                        "whole program"};
    QCommandLineOption Maximized{"maximized", "start with the drawing window maximized"};
    QCommandLineOption Pace{"pace",
                            QStringLiteral("spread the scan of every \"Draw\" over about SECONDS\n"
                                           "(from 0 to %1; default %2, no pacing), so that the\n"
                                           "rotated copy can be watched as it grows; the windows\n"
                                           "are repainted meanwhile, other input waits for the\n"
                                           "end of the scan, \"Exit\" and closing the drawing\n"
                                           "window end the program at once")
                                .arg(rotation::kLongestPace)
                                .arg(TRotationCommandLine().Pace),
                            "SECONDS"};
    QCommandLineOption Method{
        "method",
        QStringLiteral("rotate by another method at every \"Draw\", one of\n"
                       "%1 (default %2,\n"
                       "the program's own scan; rotation-render --help says\n"
                       "what each one does)")
            .arg(QString::fromStdString(rotation::MethodNames()), QLatin1String(rotation::Methods().front().Name)),
        "NAME"};
    QCommandLineOption Step{"step", "open the \"Scan\" window beside the drawing window\n"
                                    "(so does --pace): pause the scan of a \"Draw\", step\n"
                                    "it a row on or back, drag it to any row, stop it; the\n"
                                    "drawing and explain windows show the picture as it\n"
                                    "stood after that row"};
    QCommandLineOption Help{{"h", "help"}, "this text"};
    QCommandLineOption Version{"version", "the version"};
    // Qt's own, looked at before Qt starts; --help names it among Qt's.
    QCommandLineOption Platform{"platform", QString(), "NAME"};

    TOptions() { Platform.setFlags(QCommandLineOption::HiddenFromHelp); }

    QList<QCommandLineOption> All() const
    {
        return {Display, Iconic, Maximized, Pace, Method, Step, Help, Version, Platform};
    }

    // The options of the X toolkit: one dash, as X programs read them (and
    // as --help writes them).
    QStringList XToolkit() const { return Display.names() + Iconic.names() + Maximized.names(); }
};

// Options that Qt itself reads from the command line (QGuiApplication,
// QApplication and the X platform plugin). They are accepted here and
// passed on to Qt untouched; --help names a few of them.
struct TQtOption {
    const char *name;
    bool hasValue;
};
constexpr TQtOption kQtOptions[] = {
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qmljsdebugger", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"geometry", true},
    {"title", true},
    {"icon", true},
    {"style", true},
    {"stylesheet", true},
    {"name", true},
    {"session", true},
    {"reverse", false},
    {"widgetcount", false},
    {"sync", false},
    {"nograb", false},
    {"dograb", false},
};

// Options whose value Qt reads from the command line itself, as the next
// argument only (-platform NAME, or --platform NAME): Qt passes over
// "-platform=NAME", and the window system that the program checks before
// Qt starts must be the one Qt then opens.
constexpr const char *kSeparateValues[] = {"display", "platform", "platformpluginpath"};

// The first of Qt's options that take a separate value given with "="
// instead ("-platform=offscreen"), or empty.
QByteArray JoinedValue(const QByteArrayList &arguments)
{
    for (qsizetype i = 1; i < arguments.size() && arguments[i] != "--"; ++i) {
        const QByteArray &a = arguments[i];
        const QByteArray option = a.startsWith("--") ? a.mid(1) : a;
        for (const char *name : kSeparateValues)
            if (option.startsWith('-' + QByteArray(name) + '='))
                return a;
    }
    return QByteArray();
}

// A pace in seconds, as every part of the program reads seconds.
bool ParsePace(const QByteArray &text, double &seconds)
{
    const std::optional<double> v = rotation::ReadSeconds(text.toStdString(), rotation::kPaceRange);
    if (!v)
        return false;
    seconds = *v;
    return true;
}

std::string PaceError(const char *what, const QByteArray &text)
{
    return rotation::SecondsError(what, rotation::kPaceRange, rotation::qt::Quoted(text));
}

} // namespace

TEnvironment SystemEnvironment()
{
    TEnvironment environment;
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        const qsizetype equals = entry.indexOf('=');
        if (equals > 0)
            environment.insert(entry.left(equals), entry.mid(equals + 1));
    }
    return environment;
}

TRotationCommandLine ParseRotationCommandLine(const QByteArrayList &arguments, const TEnvironment &environment)
{
    const TOptions o;
    QCommandLineParser parser;
    // "-iconic" is one option, as X toolkit programs read it, not -i -c -o ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(o.All());
    for (const TQtOption &q : kQtOptions)
        parser.addOption(q.hasValue
                             ? QCommandLineOption(QString::fromLatin1(q.name), QString(), QStringLiteral("V"))
                             : QCommandLineOption(QString::fromLatin1(q.name)));

    TRotationCommandLine line;
    auto fail = [&line](const std::string &why) {
        line.Action = TRotationCommandLine::TAction::UsageError;
        line.Error = QString::fromStdString(why);
        return line;
    };
    std::string error;
    line.Action = rotation::qt::ReadCommandLine(parser, arguments, o.Help, o.Version, error);
    line.Error = QString::fromStdString(error);
    if (line.Action != TRotationCommandLine::TAction::Run)
        return line;
    if (const QByteArray joined = JoinedValue(arguments); !joined.isEmpty()) {
        const qsizetype equals = joined.indexOf('=');
        return fail(QStringLiteral("%1 takes its value as the next argument, as Qt reads it: %2, not %3")
                        .arg(QString::fromLatin1(joined.left(equals)),
                             Quoted(joined.left(equals) + ' ' + joined.mid(equals + 1)), Quoted(joined))
                        .toStdString());
    }
    for (const QString &name : parser.optionNames()) {
        if (o.Iconic.names().contains(name))
            line.ShowState = Qt::WindowMinimized;
        else if (o.Maximized.names().contains(name))
            line.ShowState = Qt::WindowMaximized;
    }
    // the last one given, as Qt takes it
    if (parser.isSet(o.Display))
        line.Display = ArgumentBytes(parser.values(o.Display).constLast());
    if (parser.isSet(o.Platform))
        line.Platform = ArgumentBytes(parser.values(o.Platform).constLast());
    if (parser.isSet(QStringLiteral("platformpluginpath")))
        line.PluginPath = ArgumentBytes(parser.values(QStringLiteral("platformpluginpath")).constLast());
    line.Step = parser.isSet(o.Step) || parser.isSet(o.Pace);
    // The option before the environment; the last one given counts.
    if (parser.isSet(o.Pace)) {
        const QByteArray value = ArgumentBytes(parser.values(o.Pace).constLast());
        if (!ParsePace(value, line.Pace))
            return fail(PaceError("--pace", value));
    } else if (environment.contains(kPaceVariable)) {
        const QByteArray value = environment.value(kPaceVariable);
        if (!value.isEmpty() && !ParsePace(value, line.Pace))
            return fail(PaceError(kPaceVariable, value));
    }
    if (parser.isSet(o.Method)) {
        const QByteArray value = ArgumentBytes(parser.values(o.Method).constLast());
        const rotation::TMethod *found = rotation::FindMethod(value.toStdString());
        if (!found)
            return fail("--method wants " + rotation::MethodNames() + ", not " + rotation::qt::Quoted(value));
        line.Method = found->Id;
    }
    if (const QByteArray value = environment.value(kScaleVariable); !value.isEmpty()) {
        bool number = false;
        const double factor = value.toDouble(&number);
        if (!number || !(factor >= kSmallestScale && factor <= kLargestScale)) // NaN too
            return fail(QStringLiteral("%1 wants a factor from %2 to %3, not %4")
                            .arg(QLatin1String(kScaleVariable))
                            .arg(kSmallestScale)
                            .arg(kLargestScale)
                            .arg(Quoted(value))
                            .toStdString());
    }
    return line;
}

QString CommandLineUsageHint()
{
    return QString::fromStdString(rotation::qt::UsageHint(kRotationName));
}

QString CommandLineHelp()
{
    const TOptions o;
    const std::string options = rotation::qt::OptionsHelp(o.All(), o.XToolkit());
    return QString::fromStdString(rotation::qt::UsageLine(kRotationName)) +
           QStringLiteral("\n"
                          "\n"
                          "Watch a raster picture being rotated pixel by pixel. The control panel\n"
                          "holds the angle entry and three buttons; the drawing window shows a\n"
                          "%1 x %1 picture. \"Draw\" writes two lines of Czech text into the\n"
                          "picture, then scans it row by row and plots every pixel that is not pure\n"
                          "white again, rotated about the world origin by the angle in degrees, in\n"
                          "dark red, in the same picture, repainted after every row. \"Font\" picks\n"
                          "the font of the text, \"Exit\" ends the program. After a \"Draw\", a click\n"
                          "on a pixel of the picture opens the window \"%2\": why that pixel is\n"
                          "what it is, where it came from or why it is a hole, with the numbers.\n"
                          "\n"
                          "Options:\n")
               .arg(rotation::kPictureSize)
               .arg(QLatin1String(rotation::kExplainTitle)) +
           QString::fromStdString(options) +
           QStringLiteral("The first three are options of the X toolkit and take one dash, as X\n"
                          "programs read them. Qt's own options (-platform NAME, -style NAME,\n"
                          "-reverse, ...) are passed on to Qt.\n"
                          "\n"
                          "Environment:\n"
                          "  DISPLAY           the X display, unless -display names one\n"
                          "  %1     the pace in seconds when --pace is not given\n"
                          "  QT_QPA_PLATFORM   Qt's window system; when it is not set, the program\n"
                          "                    runs on X, in a Wayland session too (through\n"
                          "                    XWayland), since only there can it place its windows;\n"
                          "                    Wayland needs Qt's Wayland plugin, which the package\n"
                          "                    does not bring\n"
                          "  WAYLAND_DISPLAY, XDG_SESSION_TYPE\n"
                          "                    tell that the session is a Wayland one\n"
                          "  %2   scales both windows, by a factor from %3 to %4; at 2\n"
                          "                    every pixel of the picture is shown as a sharp 2 x 2\n"
                          "                    block\n"
                          "The program sets QT_ENABLE_HIGHDPI_SCALING=0 (window positions and sizes\n"
                          "are screen pixels) and QT_XCB_NO_MITSHM=1 for itself (see rotation(1)).\n"
                          "\n"
                          "Exit status: 0 when the program ends (closing the drawing window, or\n"
                          "\"Exit\"); %5 when no display, or no platform asked for, can be used,\n"
                          "or this text cannot be written; %6 for a bad option or value.\n")
               .arg(QLatin1String(kPaceVariable))
               .arg(QLatin1String(kScaleVariable))
               .arg(kSmallestScale)
               .arg(kLargestScale)
               .arg(rotation::kExitFailure)
               .arg(rotation::kExitUsage);
}
