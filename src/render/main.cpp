// rotation-render: the program's "Draw" without windows, written to image
// files. See --help, or the manual page.
#include "renderer.h"

#include "rendercommandline.h"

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

using rotation::render::Quoted;
using rotation::render::TCommandLine;
using rotation::render::TParsedCommandLine;
using rotation::render::TRenderer;

namespace {

constexpr const char *kProgram = "rotation-render";
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

const char kUsage[] = "usage: rotation-render [options] -o FILE   (try --help)\n";

QByteArray FormatFor(const QString &path)
{
    return QFileInfo(path).suffix().toLower().toLatin1();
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
    std::fprintf(stderr, "%s: cannot write %s: %s\n", kProgram, Quoted(QFile::encodeName(path)).c_str(),
        qPrintable(why));
    return false;
}

// The frames folder: created if missing; frames of an earlier run are
// removed, nothing else is touched.
bool PrepareFrames(const QString &dir)
{
    QDir d(dir);
    if (!d.exists() && !QDir().mkpath(dir)) {
        std::fprintf(
            stderr, "%s: cannot create the folder %s\n", kProgram, Quoted(QFile::encodeName(dir)).c_str());
        return false;
    }
    static const QRegularExpression own(QStringLiteral("^frame-[0-9]{4,}\\.png$"));
    for (const QString &name : d.entryList({ QStringLiteral("frame-*.png") }, QDir::Files))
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
    const TParsedCommandLine parsed = rotation::render::ParseCommandLine(argc, argv);
    switch (parsed.Action) {
    case TParsedCommandLine::TAction::Help:
        std::fputs(rotation::render::HelpText().c_str(), stdout);
        return 0;
    case TParsedCommandLine::TAction::Version:
        std::printf("%s %s\n", kProgram, ROTATION_VERSION);
        return 0;
    case TParsedCommandLine::TAction::UsageError:
        std::fprintf(stderr, "%s: %s\n%s", kProgram, parsed.Error.c_str(), kUsage);
        return kExitUsage;
    case TParsedCommandLine::TAction::Render:
        break;
    }
    TCommandLine args = parsed.Args;
    const QString output = QFile::decodeName(args.Output);
    const QString before = QFile::decodeName(args.Before);
    const QString frames = QFile::decodeName(args.Frames);

    // No window is ever shown, so no display is needed or even opened: Qt's
    // offscreen platform, unless the caller names another.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qInstallMessageHandler(QuietMessages);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

    if (!args.Frames.isEmpty() && !PrepareFrames(frames))
        return kExitError;

    TRenderer renderer(args.Render);
    const int rows = renderer.Surface.ImageHeight();
    const bool progress = !args.Frames.isEmpty() && isatty(STDERR_FILENO);
    bool framesOk = true;
    int frame = 0;
    if (!args.Frames.isEmpty()) {
        renderer.OnRow = [&](int row) {
            if (!framesOk || ((row + 1) % args.Every != 0 && row + 1 != rows))
                return;
            const QString name = QStringLiteral("frame-%1.png").arg(++frame, 4, 10, QLatin1Char('0'));
            framesOk = Save(renderer.Picture(), QDir(frames).filePath(name));
            if (progress)
                std::fprintf(stderr, "\rrow %d of %d", row + 1, rows);
        };
    }

    const bool done = renderer.Run();
    if (progress)
        std::fputc('\n', stderr);
    if (!done)
        std::fprintf(stderr, "%s: angle %s: %s\n", kProgram, Quoted(args.Render.Angle).c_str(),
            renderer.Error.c_str());

    bool written = framesOk;
    if (!args.Before.isEmpty())
        written = Save(renderer.Before, before) && written;
    written = Save(renderer.Picture(), output) && written;

    if (done && args.Stats) {
        const auto &s = renderer.Stats;
        std::printf("nonwhite: %ld\nplotted: %ld\ndropped: %ld\nonto-nonwhite: %ld\nrotated-again: %ld\n"
                    "holes: %ld\n",
            s.NonWhite, s.Plotted, s.Dropped, s.OntoNonWhite, s.RotatedAgain, s.Holes);
    }
    return done && written ? 0 : kExitError;
}
