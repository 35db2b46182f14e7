// rotation-render: the program's "Draw" without windows, written to image
// files. See --help, or the manual page.
#include "framefolder.h"
#include "imagefile.h"
#include "outputfile.h"
#include "rendercommandline.h"
#include "renderer.h"
#include "scananimation.h"

#include <QGuiApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unistd.h>

using namespace rotation::render;

namespace {

constexpr const char *kProgram = "rotation-render";
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

const char kUsage[] = "usage: rotation-render [options] -o FILE   (try --help)\n";

void Say(const std::string &message)
{
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
}

// --- Qt's messages ---------------------------------------------------------

// Qt's own chatter (a missing runtime folder and the like) would mix with
// the renderer's messages; only warnings about the work itself get through.
// A fatal error (a platform plugin that cannot start) ends the process with
// one line and status 1 instead of an abort.
QString gLastQtWarning;
const char *gPlatform = "";

void QtMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        TOutputFile::RemoveTemporaryFilesNow();
        std::fprintf(stderr, "%s: cannot start Qt's platform '%s'%s%s\n", kProgram, gPlatform,
                     gLastQtWarning.isEmpty() ? "" : ": ", qPrintable(gLastQtWarning));
        std::fflush(stderr);
        _exit(kExitError);
    }
    if (type == QtDebugMsg || type == QtInfoMsg || message.startsWith(QLatin1String("QStandardPaths:")))
        return;
    gLastQtWarning = message;
    Say(message.toStdString());
}

// --- Signals ---------------------------------------------------------------

// Ctrl-C or a TERM while a file is being written leaves no temporary file.
void Interrupted(int signal)
{
    TOutputFile::RemoveTemporaryFilesNow();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void RemoveTemporaryFilesOnSignals()
{
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        std::signal(s, Interrupted);
}

// --- Sizes for messages ----------------------------------------------------

std::string Bytes(std::uint64_t n)
{
    char text[32];
    const double v = static_cast<double>(n);
    if (n >= 1000ull * 1000 * 1000)
        std::snprintf(text, sizeof text, "%.1f GB", v / 1e9);
    else if (n >= 1000ull * 1000)
        std::snprintf(text, sizeof text, "%.0f MB", v / 1e6);
    else
        std::snprintf(text, sizeof text, "%.0f kB", v / 1e3);
    return text;
}

// --- The outputs -----------------------------------------------------------

struct TOutputs {
    TOutputTarget Output;
    std::optional<TOutputTarget> Before;
    std::optional<TFrameFolder> Frames;
};

// Finds where every output lands, before any work. Exit status 0 when all
// is well, 1 when a file cannot be written, 2 when the outputs overlap.
int CheckOutputs(const TCommandLine &args, TOutputs &outputs)
{
    std::string why;
    auto cannot = [&](const QByteArray &name) {
        Say("cannot write " + Quoted(name) + ": " + why);
        return kExitError;
    };
    if (!ResolveOutputTarget(args.Output, outputs.Output, why))
        return cannot(args.Output);
    if (!args.Before.isEmpty()) {
        outputs.Before.emplace();
        if (!ResolveOutputTarget(args.Before, *outputs.Before, why))
            return cannot(args.Before);
    }
    std::vector<std::pair<const char *, const TOutputTarget *>> files{{"-o", &outputs.Output}};
    if (outputs.Before)
        files.emplace_back("--before", &*outputs.Before);
    if (!args.Frames.isEmpty())
        outputs.Frames.emplace(args.Frames);

    // Overlaps first: they are mistakes in the command, whatever is on disk.
    auto usage = [](const std::string &what) {
        std::fprintf(stderr, "%s: %s\n%s", kProgram, what.c_str(), kUsage);
        return kExitUsage;
    };
    if (outputs.Before && outputs.Before->Key == outputs.Output.Key)
        return usage("-o and --before name the same file, " + Quoted(outputs.Output.Path));
    const QByteArray frames = outputs.Frames ? FolderKey(args.Frames) : QByteArray();
    for (const auto &[option, file] : files) {
        if (!outputs.Frames)
            break;
        if (file->Key == frames)
            return usage(std::string(option) + " names the frames folder " + Quoted(args.Frames));
        if (FolderKey(file->Folder) == frames && TFrameFolder::IsFrameName(BaseName(file->Path)))
            return usage(std::string(option) + " " + Quoted(file->Name) +
                         " would be a frame: use another name, or another folder for --frames");
    }

    if (outputs.Frames && !outputs.Frames->Check(why)) {
        Say("cannot use the folder " + Quoted(args.Frames) + " for the frames: " + why);
        return kExitError;
    }
    for (const auto &[option, file] : files) {
        // A file in the frames folder, when that is still to be made, waits for it.
        const bool inFrames = outputs.Frames && FolderKey(file->Folder) == frames;
        if (!inFrames && !CanCreateIn(*file, why))
            return cannot(file->Name);
    }
    return 0;
}

// Writes the finished pictures: all of them to temporary files first, then
// each put in place, so that a full disk found in the second file leaves
// the first as it was too.
// An animation for -o is written as encoded already.
bool WriteOutputs(const TRenderer &renderer, const TOutputs &outputs, const QByteArray *animation)
{
    struct TJob {
        const rotation::TRaster *Picture;
        TOutputTarget Target;
        std::unique_ptr<TOutputFile> File;
        const QByteArray *Encoded;
    };
    std::vector<TJob> jobs;
    if (outputs.Before)
        jobs.push_back({&renderer.Before, *outputs.Before, nullptr, nullptr});
    jobs.push_back({&renderer.Surface.Bitmap, outputs.Output, nullptr, animation});
    for (TJob &job : jobs) {
        // Again now: the run may have taken long, and things change.
        std::string why;
        const QByteArray name = job.Target.Name;
        if (!ResolveOutputTarget(name, job.Target, why) || !CanCreateIn(job.Target, why)) {
            Say("cannot write " + Quoted(name) + ": " + why);
            return false;
        }
        job.File = std::make_unique<TOutputFile>(job.Target);
        const bool encoded = job.Encoded ? EncodeInto(*job.File, *job.Encoded)
                                         : EncodeInto(*job.File, *job.Picture, *ImageFormatFor(name));
        if (!encoded) {
            Say(job.File->Error());
            return false;
        }
    }
    for (TJob &job : jobs)
        if (!job.File->Replace()) {
            Say(job.File->Error());
            return false;
        }
    return true;
}

// --- The run ---------------------------------------------------------------

// A frame that could not be written ends the run.
struct TFrameFailed {
    std::string Message;
};

int Render(const TCommandLine &args, char *program)
{
    TOutputs outputs;
    if (const int status = CheckOutputs(args, outputs))
        return status;

    // No window is ever shown, so no display is needed or even opened,
    // whatever the environment names: Qt's offscreen platform.
    gPlatform = "offscreen";
    qputenv("QT_QPA_PLATFORM", gPlatform);
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qInstallMessageHandler(QtMessages);
    int qtArgc = 1;
    char *qtArgv[] = {program, nullptr};
    QGuiApplication app(qtArgc, qtArgv);

    std::optional<TRenderer> made;
    try {
        made.emplace(args.Render);
    } catch (const std::bad_alloc &) {
        Say("not enough memory: --size " + std::to_string(args.Render.Size) + " needs about " +
            Bytes(args.Render.PictureBytes()));
        return kExitError;
    }
    TRenderer &renderer = *made;

    const int rows = renderer.Surface.ImageHeight();
    const bool progress = outputs.Frames && isatty(STDERR_FILENO);
    // The animation of -o FILE.gif, made as the scan goes; it takes its
    // memory (a copy of the picture) now, as the renderer did.
    std::optional<TScanAnimation> animation;
    if (ImageFormatFor(args.Output) == TImageFormat::Gif) {
        try {
            animation.emplace(renderer.Surface.ImageWidth(), rows, args.Every, args.Duration);
        } catch (const std::bad_alloc &) {
            Say("not enough memory for the animation of --size " + std::to_string(args.Render.Size));
            return kExitError;
        }
        renderer.OnScanStart = [&] {
            if (!animation->ScanStarting(renderer.Surface.Bitmap)) {
                std::string why;
                animation->Finish(why);
                throw TFrameFailed{"cannot make the animation: " + why};
            }
        };
    }
    const int every = args.Every > 0 ? args.Every : 1;
    renderer.OnRow = [&](int row) {
        if (animation && !animation->RowFinished(row, renderer.Surface.Bitmap)) {
            std::string why;
            animation->Finish(why);
            throw TFrameFailed{"cannot make the animation: " + why};
        }
        if (!outputs.Frames || ((row + 1) % every != 0 && row + 1 != rows))
            return;
        std::string error;
        if (!outputs.Frames->Write(renderer.Surface.Bitmap, error))
            throw TFrameFailed{error};
        if (progress)
            std::fprintf(stderr, "\rrow %d of %d", row + 1, rows);
    };

    bool done = false;
    std::string failure;
    try {
        done = renderer.Run();
        if (!done)
            failure = "angle " + Quoted(args.Render.Angle) + ": " + renderer.Error;
    } catch (const TFrameFailed &f) {
        failure = f.Message;
    }
    if (progress)
        std::fputc('\n', stderr);
    if (!done) {
        Say(failure);
        if (outputs.Frames) {
            const int n = outputs.Frames->Written();
            if (n > 0)
                Say(std::to_string(n) + (n == 1 ? " frame was" : " frames were") + " written to " +
                    Quoted(args.Frames) + " before the error; no other file was written");
            outputs.Frames->Abandon();
        }
        return kExitError;
    }

    QByteArray gif;
    if (animation) {
        std::string why;
        gif = animation->Finish(why);
        if (gif.isEmpty()) {
            Say("cannot make the animation " + Quoted(args.Output) + ": " + why);
            return kExitError;
        }
        if (const int n = animation->ApproximatedFrames())
            Say(Quoted(args.Output) + ": " + std::to_string(n) + (n == 1 ? " frame needs" : " frames need")
                + " more than 256 colours; " + (n == 1 ? "its" : "their") + " colours are the nearest of 256");
    }
    if (!WriteOutputs(renderer, outputs, animation ? &gif : nullptr))
        return kExitError;

    if (args.Stats) {
        const auto &s = renderer.Stats;
        std::printf("nonwhite: %ld\nplotted: %ld\ndropped: %ld\nonto-nonwhite: %ld\nrotated-again: %ld\n"
                    "holes: %ld\n",
                    s.NonWhite, s.Plotted, s.Dropped, s.OntoNonWhite, s.RotatedAgain, s.Holes);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    RememberUmask();
    RemoveTemporaryFilesOnSignals();
    const TParsedCommandLine parsed = ParseCommandLine(argc, argv);
    switch (parsed.Action) {
    case TParsedCommandLine::TAction::Help:
        std::fputs(HelpText().c_str(), stdout);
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
    // Every allocation is made where running out of memory is caught: here
    // at the latest, with a message and status 1, never an abort.
    try {
        return Render(parsed.Args, argv[0]);
    } catch (const std::bad_alloc &) {
        TOutputFile::RemoveTemporaryFilesNow();
        Say("not enough memory");
        return kExitError;
    }
}
