#include "app/commandline.h"

#include "core/exitstatus.h"
#include "core/seconds.h"

#include <QCommandLineParser>

#include <optional>
#include <unistd.h>

namespace {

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

// A byte a character and back: the parser sees the option names (ASCII) as
// they are, and the values come back as the very bytes given.
QString Latin1(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

QByteArray Bytes(const QString &latin1)
{
    return latin1.toLatin1();
}

// How an unknown option was typed, for the message: "-x" or "--x".
QByteArray AsTyped(const QByteArrayList &arguments, const QByteArray &name)
{
    for (const QByteArray &a : arguments)
        for (const QByteArray &dashes : {QByteArray("--"), QByteArray("-")})
            if (a == dashes + name || a.startsWith(dashes + name + '='))
                return dashes + name;
    return "-" + name;
}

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

QString PaceError(const QString &what, const QByteArray &text)
{
    return QString::fromStdString(
        rotation::SecondsError(what.toStdString(), rotation::kPaceRange, Quoted(text).toStdString()));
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

TCommandLine ParseCommandLine(const QByteArrayList &arguments, const TEnvironment &environment)
{
    QCommandLineParser parser;
    // "-iconic" is one option, as X toolkit programs read it, not -i -c -o ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption iconic(QStringLiteral("iconic"));
    const QCommandLineOption maximized(QStringLiteral("maximized"));
    const QCommandLineOption display(QStringLiteral("display"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption platform(QStringLiteral("platform"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption pace(QStringLiteral("pace"), QString(), QStringLiteral("SECONDS"));
    for (const QCommandLineOption &o : {help, version, iconic, maximized, display, platform, pace})
        parser.addOption(o);
    for (const TQtOption &q : kQtOptions)
        parser.addOption(q.hasValue
                             ? QCommandLineOption(QString::fromLatin1(q.name), QString(), QStringLiteral("V"))
                             : QCommandLineOption(QString::fromLatin1(q.name)));

    TCommandLine line;
    QStringList latin1;
    for (const QByteArray &a : arguments)
        latin1 << Latin1(a);
    if (!parser.parse(latin1)) {
        line.Action = TCommandLine::TAction::UsageError;
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            line.Error =
                QStringLiteral("unknown option %1").arg(Quoted(AsTyped(arguments, Bytes(unknown.first()))));
        } else {
            // "Missing value after '-display'."
            line.Error = parser.errorText();
            if (line.Error.endsWith(QLatin1Char('.')))
                line.Error.chop(1);
            if (!line.Error.isEmpty())
                line.Error[0] = line.Error[0].toLower();
        }
        return line;
    }
    if (parser.isSet(help)) {
        line.Action = TCommandLine::TAction::Help;
        return line;
    }
    if (parser.isSet(version)) {
        line.Action = TCommandLine::TAction::Version;
        return line;
    }
    if (!parser.positionalArguments().isEmpty()) {
        line.Action = TCommandLine::TAction::UsageError;
        line.Error =
            QStringLiteral("unexpected argument %1").arg(Quoted(Bytes(parser.positionalArguments().first())));
        return line;
    }
    if (const QByteArray joined = JoinedValue(arguments); !joined.isEmpty()) {
        const qsizetype equals = joined.indexOf('=');
        line.Action = TCommandLine::TAction::UsageError;
        line.Error = QStringLiteral("%1 takes its value as the next argument, as Qt reads it: %2, not %3")
                         .arg(Latin1(joined.left(equals)),
                              Quoted(joined.left(equals) + ' ' + joined.mid(equals + 1)), Quoted(joined));
        return line;
    }
    for (const QString &name : parser.optionNames()) {
        if (name == QLatin1String("iconic"))
            line.ShowState = Qt::WindowMinimized;
        else if (name == QLatin1String("maximized"))
            line.ShowState = Qt::WindowMaximized;
    }
    // the last one given, as Qt takes it
    if (parser.isSet(display))
        line.Display = Bytes(parser.values(display).constLast());
    if (parser.isSet(platform))
        line.Platform = Bytes(parser.values(platform).constLast());
    if (parser.isSet(QStringLiteral("platformpluginpath")))
        line.PluginPath = Bytes(parser.values(QStringLiteral("platformpluginpath")).constLast());
    // The option before the environment; the last one given counts.
    const QByteArray paceVariable = "ROTATION_PACE";
    if (parser.isSet(pace)) {
        const QByteArray text = Bytes(parser.values(pace).constLast());
        if (!ParsePace(text, line.Pace)) {
            line.Action = TCommandLine::TAction::UsageError;
            line.Error = PaceError(QStringLiteral("--pace"), text);
        }
    } else if (environment.contains(paceVariable)) {
        const QByteArray text = environment.value(paceVariable);
        if (!text.isEmpty() && !ParsePace(text, line.Pace)) {
            line.Action = TCommandLine::TAction::UsageError;
            line.Error = PaceError(Latin1(paceVariable), text);
        }
    }
    return line;
}

namespace {

// The first line of --help, and of the hint after a usage error.
QString UsageLine()
{
    return QStringLiteral("usage: %1 [options]").arg(QLatin1String(kProgramName));
}

} // namespace

QString CommandLineUsageHint()
{
    return UsageLine() + QStringLiteral("   (try --help)");
}

QString CommandLineHelp()
{
    return UsageLine() +
           QStringLiteral("\n"
                          "\n"
                          "Watch a raster picture being rotated pixel by pixel. The control panel\n"
                          "holds the angle entry and three buttons; the drawing window shows a\n"
                          "500 x 500 picture. \"Draw\" writes two lines of Czech text into the\n"
                          "picture, then scans it row by row and plots every pixel that is not pure\n"
                          "white again, rotated about the world origin by the angle in degrees, in\n"
                          "dark red, in the same picture, repainted after every row. \"Font\" picks\n"
                          "the font of the text, \"Exit\" ends the program.\n"
                          "\n"
                          "Options:\n"
                          "  -display NAME   the X display to open (default: $DISPLAY)\n"
                          "  -iconic         start minimized: the drawing window, and with it the\n"
                          "                  whole program\n"
                          "  -maximized      start with the drawing window maximized\n"
                          "  --pace SECONDS  spread the scan of every \"Draw\" over about SECONDS\n"
                          "                  (from 0 to %1; default %2, no pacing), so that the\n"
                          "                  rotated copy can be watched as it grows; the windows\n"
                          "                  are repainted meanwhile, other input waits for the end\n"
                          "                  of the scan, \"Exit\" and closing the drawing window\n"
                          "                  end the program at once\n"
                          "  -h, --help      this text\n"
                          "      --version   the version\n"
                          "The first three are options of the X toolkit and take one dash, as X\n"
                          "programs read them. Qt's own options (-platform NAME, -style NAME,\n"
                          "-reverse, ...) are passed on to Qt.\n"
                          "\n"
                          "Environment:\n"
                          "  DISPLAY           the X display, unless -display names one\n"
                          "  ROTATION_PACE     the pace in seconds when --pace is not given\n"
                          "  QT_QPA_PLATFORM   Qt's window system; when it is not set, the program\n"
                          "                    runs on X, in a Wayland session too (through\n"
                          "                    XWayland), since only there can it place its windows;\n"
                          "                    Wayland needs Qt's Wayland plugin, which the package\n"
                          "                    does not bring\n"
                          "  WAYLAND_DISPLAY, XDG_SESSION_TYPE\n"
                          "                    tell that the session is a Wayland one\n"
                          "  QT_SCALE_FACTOR   scales both windows; at 2 every pixel of the picture\n"
                          "                    is shown as a sharp 2 x 2 block\n"
                          "The program sets QT_ENABLE_HIGHDPI_SCALING=0 (window positions and sizes\n"
                          "are screen pixels) and QT_XCB_NO_MITSHM=1 for itself (see rotation(1)).\n"
                          "\n"
                          "Exit status: 0 when the program ends (closing the drawing window, or\n"
                          "\"Exit\"); %3 when no display, or no platform asked for, can be used,\n"
                          "or this text cannot be written; %4 for a bad option.\n")
               .arg(rotation::kLongestPace)
               .arg(TCommandLine().Pace)
               .arg(rotation::kExitFailure)
               .arg(rotation::kExitUsage);
}
