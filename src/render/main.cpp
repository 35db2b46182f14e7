// rotation-render: the program's "Draw" without windows, written to image
// files. See --help, or the manual page.
#include "renderer.h"

#include "fontmapping.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>

using rotation::render::TRenderOptions;
using rotation::render::TRenderer;

namespace {

constexpr const char *kProgram = "rotation-render";
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
// Beyond this the picture (3 bytes a pixel) would not fit in memory anyway.
constexpr int kLargestSize = 20000;

const char kUsage[] = "usage: rotation-render [options] -o FILE   (try --help)\n";

const char kHelp[] =
    "usage: rotation-render [options] -o FILE\n"
    "\n"
    "Runs the \"Draw\" command of rotation without any window: writes the two\n"
    "lines of text into a picture, rotates every non-white pixel about the\n"
    "world origin by the angle, in place, and writes the picture to FILE.\n"
    "\n"
    "  -a, --angle TEXT     the angle entry's text, in degrees, converted exactly\n"
    "                       as the program does (default \"60\")\n"
    "  -f, --font NAME      text font face (default \"Times New Roman\")\n"
    "      --height N       font height in pixels: positive is the character\n"
    "                       cell, negative the em (default 100)\n"
    "      --bold, --italic, --underline, --strikeout\n"
    "      --color #RRGGBB  text colour (default #000000)\n"
    "      --size N         a picture of N x N pixels, the text scaled with it\n"
    "                       (default 500)\n"
    "      --before FILE    also write the picture as it stands just before the scan\n"
    "      --frames DIR     write the picture after every row: DIR/frame-0001.png, ...\n"
    "      --every K        with --frames: only every K-th row, and the last\n"
    "      --stats          print what the scan did, one \"name: value\" a line\n"
    "  -o, --output FILE    the finished picture; .png, .bmp or .ppm\n"
    "  -h, --help           this text\n"
    "      --version        the version\n"
    "\n"
    "--stats prints: nonwhite (pixels the scan found and rotated), plotted\n"
    "(rotated points inside the picture), dropped (outside it), onto-nonwhite\n"
    "(plots onto a pixel that was not white), rotated-again (pixels that a plot\n"
    "of the same scan wrote and the scan then rotated once more: the copies of\n"
    "copies), holes (pixels that the exact rotation of the picture before the\n"
    "scan covers, but that no plot reached).\n"
    "\n"
    "Exit status: 0 done; 1 the command failed (its message on standard error;\n"
    "the files then hold the picture as it stood at the error) or a file could\n"
    "not be written; 2 a bad option or value.\n"
    "Files are written whole or not at all. No display is needed: the renderer\n"
    "uses Qt's offscreen platform unless QT_QPA_PLATFORM names another.\n";

struct TArgs {
    TRenderOptions render;
    QString output;
    QString before;
    QString frames;
    int every = 1;
    bool stats = false;
};

[[noreturn]] void UsageError(const std::string &why)
{
    std::fprintf(stderr, "%s: %s\n%s", kProgram, why.c_str(), kUsage);
    std::exit(kExitUsage);
}

int ParseInt(const std::string &option, const char *text, int low, int high)
{
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno || end == text || *end || v < low || v > high)
        UsageError(option + " wants a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                   ", not '" + text + "'");
    return static_cast<int>(v);
}

rotation::TColor ParseColor(const char *text)
{
    const QString s = QString::fromLocal8Bit(text);
    static const QRegularExpression form(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!form.match(s).hasMatch())
        UsageError(std::string("--color wants #RRGGBB, not '") + text + "'");
    const uint rgb = s.mid(1).toUInt(nullptr, 16);
    return rotation::RGBToColor(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                static_cast<std::uint8_t>(rgb));
}

QByteArray FormatFor(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png") || suffix == QLatin1String("bmp") || suffix == QLatin1String("ppm"))
        return suffix.toLatin1();
    return QByteArray();
}

TArgs Parse(int argc, char **argv)
{
    TArgs a;
    for (int i = 1; i < argc; ++i) {
        std::string opt = argv[i];
        std::optional<std::string> inlineValue;
        if (opt.rfind("--", 0) == 0) {
            const auto eq = opt.find('=');
            if (eq != std::string::npos) {
                inlineValue = opt.substr(eq + 1);
                opt.resize(eq);
            }
        }
        // The value of an option may start with "-" (an angle of -60).
        auto value = [&]() -> const char * {
            if (inlineValue) // lives through this option's handling
                return inlineValue->c_str();
            if (i + 1 >= argc)
                UsageError(opt + " needs a value");
            return argv[++i];
        };
        auto flag = [&]() {
            if (inlineValue)
                UsageError(opt + " takes no value");
        };
        if (opt == "-h" || opt == "--help") {
            std::fputs(kHelp, stdout);
            std::exit(0);
        } else if (opt == "--version") {
            std::printf("%s %s\n", kProgram, ROTATION_VERSION);
            std::exit(0);
        } else if (opt == "-a" || opt == "--angle") {
            a.render.Angle = value();
        } else if (opt == "-f" || opt == "--font") {
            a.render.Font.Name = value();
            if (a.render.Font.Name.empty())
                UsageError("--font needs a face name");
        } else if (opt == "--height") {
            a.render.Font.Height = ParseInt(opt, value(), -2000, 2000);
        } else if (opt == "--bold") {
            flag();
            a.render.Font.Bold = true;
        } else if (opt == "--italic") {
            flag();
            a.render.Font.Italic = true;
        } else if (opt == "--underline") {
            flag();
            a.render.Font.Underline = true;
        } else if (opt == "--strikeout") {
            flag();
            a.render.Font.StrikeOut = true;
        } else if (opt == "--color") {
            a.render.Font.Color = ParseColor(value());
        } else if (opt == "--size") {
            a.render.Size = ParseInt(opt, value(), 1, kLargestSize);
        } else if (opt == "--before") {
            a.before = QString::fromLocal8Bit(value());
        } else if (opt == "--frames") {
            a.frames = QString::fromLocal8Bit(value());
        } else if (opt == "--every") {
            a.every = ParseInt(opt, value(), 1, kLargestSize);
        } else if (opt == "--stats") {
            flag();
            a.stats = true;
        } else if (opt == "-o" || opt == "--output") {
            a.output = QString::fromLocal8Bit(value());
        } else {
            UsageError("unknown option '" + opt + "'");
        }
    }
    if (a.output.isEmpty())
        UsageError("-o FILE is required");
    for (const QString &file : {a.output, a.before})
        if (!file.isEmpty() && FormatFor(file).isEmpty())
            UsageError("cannot tell the image format of '" + file.toStdString() + "': use .png, .bmp or .ppm");
    a.render.Stats = a.stats;
    a.render.KeepBefore = !a.before.isEmpty();
    return a;
}

// Writes the whole file or nothing: a temporary file in the same folder,
// renamed over the target once complete.
bool Save(const QImage &image, const QString &path)
{
    QSaveFile file(path);
    QString why;
    if (!file.open(QIODevice::WriteOnly)) {
        why = file.errorString();
    } else {
        QImageWriter writer(&file, FormatFor(path));
        if (!writer.write(image)) {
            why = writer.errorString();
            file.cancelWriting();
        } else if (!file.commit()) {
            why = file.errorString();
        }
    }
    if (why.isEmpty())
        return true;
    std::fprintf(stderr, "%s: cannot write '%s': %s\n", kProgram, qPrintable(path), qPrintable(why));
    return false;
}

// The frames folder: created if missing; frames of an earlier run are
// removed, nothing else is touched.
bool PrepareFrames(const QString &dir)
{
    QDir d(dir);
    if (!d.exists() && !QDir().mkpath(dir)) {
        std::fprintf(stderr, "%s: cannot create the folder '%s'\n", kProgram, qPrintable(dir));
        return false;
    }
    static const QRegularExpression own(QStringLiteral("^frame-[0-9]{4,}\\.png$"));
    for (const QString &name : d.entryList({QStringLiteral("frame-*.png")}, QDir::Files))
        if (own.match(name).hasMatch())
            d.remove(name);
    return true;
}

// Qt's own chatter (a missing runtime folder and the like) would mix with
// the renderer's messages; only warnings about the work itself get through.
void QuietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg || message.startsWith(QLatin1String("QStandardPaths:")))
        return;
    std::fprintf(stderr, "%s: %s\n", kProgram, qPrintable(message));
}

} // namespace

int main(int argc, char **argv)
{
    TArgs args = Parse(argc, argv);

    // No window is ever shown, so no display is needed or even opened: Qt's
    // offscreen platform, unless the caller names another.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qInstallMessageHandler(QuietMessages);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

    if (!args.frames.isEmpty() && !PrepareFrames(args.frames))
        return kExitError;

    TRenderer renderer(args.render);
    const int rows = renderer.Surface.ImageHeight();
    const bool progress = !args.frames.isEmpty() && isatty(STDERR_FILENO);
    bool framesOk = true;
    int frame = 0;
    if (!args.frames.isEmpty()) {
        renderer.OnRow = [&](int row) {
            if (!framesOk || ((row + 1) % args.every != 0 && row + 1 != rows))
                return;
            const QString name = QStringLiteral("frame-%1.png").arg(++frame, 4, 10, QLatin1Char('0'));
            framesOk = Save(renderer.Picture(), QDir(args.frames).filePath(name));
            if (progress)
                std::fprintf(stderr, "\rrow %d of %d", row + 1, rows);
        };
    }

    const bool done = renderer.Run();
    if (progress)
        std::fputc('\n', stderr);
    if (!done)
        std::fprintf(stderr, "%s: %s\n", kProgram, renderer.Error.c_str());

    bool written = framesOk;
    if (!args.before.isEmpty())
        written = Save(renderer.Before, args.before) && written;
    written = Save(renderer.Picture(), args.output) && written;

    if (done && args.stats) {
        const auto &s = renderer.Stats;
        std::printf("nonwhite: %ld\nplotted: %ld\ndropped: %ld\nonto-nonwhite: %ld\nrotated-again: %ld\n"
                    "holes: %ld\n",
                    s.NonWhite, s.Plotted, s.Dropped, s.OntoNonWhite, s.RotatedAgain, s.Holes);
    }
    return done && written ? 0 : kExitError;
}
