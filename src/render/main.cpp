// rotation-render: the program's "Draw" without windows, written to image
// files. See --help, or the manual page.
#include "core/fpu.h"
#include "core/version.h"
#include "render/fontcheck.h"
#include "render/framefolder.h"
#include "render/imagefile.h"
#include "render/outputfile.h"
#include "render/rendercommandline.h"
#include "render/renderer.h"
#include "render/scananimation.h"
#include "render/startpicture.h"

#include <QGuiApplication>
#include <QSemaphore>
#include <QThreadPool>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <new>
#include <optional>
#include <stdio_ext.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace rotation::render;

namespace {

constexpr const char *kProgram = "rotation-render";
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

const char kUsage[] = "usage: rotation-render [options] -o FILE   (try --help)\n";

// Room made sure of before the libraries that need it run (see HasRoom).
constexpr std::size_t kStartRoom = 32u << 20; // fontconfig, Qt's fonts, the text
constexpr std::size_t kWorkRoom = 32u << 20;  // painting, the encoders, the frames
// The painting thread fills spans of a few rows: a small stack will do.
constexpr uint kPaintingStack = 1u << 20;
// What the program takes besides its pictures: --size 1 peaks at 22.5 MB
// (/usr/bin/time -v, Qt and the fonts), and the room for the work.
constexpr std::uint64_t kProgramBytes = 25'000'000 + kWorkRoom;
// Work beyond these gets a word up front.
constexpr int kLargeSize = 5000;
constexpr int kManyFrames = 1000;
// A picture of this many pixels takes about a second or more: its progress
// shows from the start.
constexpr std::uint64_t kSlowPixels = 4'000'000;
// A finished picture as PNG: about this many bytes a row (500: 19 kB,
// 2000: 104 kB, 5000: 349 kB; the text's edges grow with the side).
constexpr std::uint64_t kPngBytesPerRow = 70;

// --- Progress on a terminal --------------------------------------------------

// One line on standard error, rewritten in place, when that is a terminal
// and the run takes more than about a second.
class TProgress {
public:
    void Start(bool slow)
    {
        terminal_ = isatty(STDERR_FILENO) == 1;
        start_ = Clock::now();
        slow_ = slow;
    }
    // A new step (`step`) is shown at once, the same step's count at most
    // ten times a second.
    void Show(const std::string &text, bool step = false)
    {
        if (!terminal_)
            return;
        const auto now = Clock::now();
        if (!slow_ && now - start_ < std::chrono::seconds(1))
            return;
        if (shown_ && !step && now - last_ < std::chrono::milliseconds(100))
            return;
        Clear();
        std::fprintf(stderr, "%s", text.c_str());
        std::fflush(stderr);
        width_ = text.size();
        shown_ = true;
        last_ = now;
    }
    void Clear()
    {
        if (width_ == 0)
            return;
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
        std::fflush(stderr);
        width_ = 0;
    }

private:
    using Clock = std::chrono::steady_clock;
    bool terminal_ = false;
    bool slow_ = false;
    bool shown_ = false;
    std::size_t width_ = 0;
    Clock::time_point start_, last_;
};

TProgress gProgress;

void Say(const std::string &message)
{
    gProgress.Clear();
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
}

// --- Qt's messages ---------------------------------------------------------

// Qt's own chatter (a missing runtime folder and the like) would mix with
// the renderer's messages; only warnings about the work itself get through.
// A fatal error (a platform plugin that cannot start, memory that Qt could
// not get) ends the process with one line and status 1 instead of an abort.
QString gLastQtWarning;
bool gStartingQt = false;
bool gThreadFailed = false; // Qt could not start a thread

void QtMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        TOutputFile::RemoveTemporaryFilesNow();
        gProgress.Clear();
        if (gStartingQt)
            std::fprintf(stderr, "%s: cannot start Qt's offscreen platform%s%s\n", kProgram,
                         gLastQtWarning.isEmpty() ? "" : ": ", qPrintable(gLastQtWarning));
        else
            std::fprintf(stderr, "%s: %s\n", kProgram, qPrintable(message.section(QLatin1Char('\n'), 0, 0)));
        std::fflush(stderr);
        _exit(kExitError);
    }
    if (message.startsWith(QLatin1String("QThread::start:"))) {
        gThreadFailed = true; // said as "not enough memory to start"
        return;
    }
    if (type == QtDebugMsg || type == QtInfoMsg || message.startsWith(QLatin1String("QStandardPaths:")))
        return;
    gLastQtWarning = message;
    // While Qt starts, its complaints (a plugin it could not map) matter only
    // if the start fails, and then the last one is said with it.
    if (!gStartingQt)
        Say(message.toStdString());
}

// Qt's raster engine hands large fills (the text, at large sizes) to the
// global thread pool and waits for them. Where no thread can be started
// (an address space or commit limit) that wait never ends: Qt 6.4 keeps the
// task as running. So the pool gets one thread, started now, before the
// pictures take their memory, and kept for the whole run. Qt says at once
// when the thread cannot start ("QThread::start: Thread creation error").

bool KeepOnePaintingThread()
{
    static QSemaphore started;
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);
    pool->setStackSize(kPaintingStack);
    pool->start([] { started.release(); });
    for (int waited = 0; waited < 10000 && !gThreadFailed; waited += 10)
        if (started.tryAcquire(1, 10))
            return true;
    return false;
}

// Whether `bytes` more could be had now, under the address-space or commit
// limit: mapped (as memory that may be written) and given back at once. The
// libraries below us do not all check their allocations (fontconfig reading
// its configuration crashes when malloc fails), so their room is made sure
// of before they run, and the work's room with the pictures.
bool HasRoom(std::size_t bytes)
{
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    munmap(p, bytes);
    return true;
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
        outputs.Frames.emplace(args.Frames, args.Overwrite);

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
    // Frames of another run, or another program's of the same names, are
    // replaced only when the command says so.
    if (outputs.Frames)
        if (const std::string refusal = outputs.Frames->Refusal(); !refusal.empty())
            return usage(refusal);
    for (const auto &[option, file] : files) {
        // A file in the frames folder, when that is still to be made, waits for it.
        const bool inFrames = outputs.Frames && FolderKey(file->Folder) == frames;
        if (!inFrames && !CanCreateIn(*file, why))
            return cannot(file->Name);
    }
    return 0;
}

// Writes the finished pictures: all of them to temporary files first, then
// put in place together, so that a full disk found in the second file, or a
// Ctrl-C while they are put in place, leaves the first in step with it.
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
        gProgress.Show("writing " + Quoted(name), true);
        const bool encoded = job.Encoded ? EncodeInto(*job.File, *job.Encoded)
                                         : EncodeInto(*job.File, *job.Picture, *ImageFormatFor(name));
        if (!encoded) {
            Say(job.File->Error());
            return false;
        }
    }
    std::vector<TOutputFile *> files;
    for (TJob &job : jobs)
        files.push_back(job.File.get());
    if (!TOutputFile::ReplaceAll(files)) {
        for (const TOutputFile *file : files)
            if (!file->Error().empty())
                Say(file->Error());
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // No event loop runs here. Qt's own event dispatcher instead of GLib's,
    // whose failed allocation (a thread's dispatcher under a memory limit)
    // recurses in its own logging until the stack overflows.
    qputenv("QT_NO_GLIB", "1");
    qInstallMessageHandler(QtMessages);
    // Each thread's own malloc arena would reserve 64 MB of address space;
    // the one painting thread shares the main one. And Qt, fontconfig and
    // the thread get their room before they start: not all of them survive
    // an allocation that fails.
    mallopt(M_ARENA_MAX, 1);
    if (!HasRoom(kStartRoom)) {
        Say("not enough memory to start");
        return kExitError;
    }
    int qtArgc = 1;
    char *qtArgv[] = {program, nullptr};
    gStartingQt = true;
    QGuiApplication app(qtArgc, qtArgv);
    gStartingQt = false;
    if (!KeepOnePaintingThread()) {
        // Nothing is written yet; Qt's own ending would wait for the thread
        // that never started.
        Say("not enough memory to start");
        std::fflush(stderr);
        _exit(kExitError);
    }

    const int size = args.Render.Size;
    const int rows = size;
    const int every = args.Every > 0 ? args.Every : 1; // 0: the animation's own choice
    const int frameCount = outputs.Frames ? (rows + every - 1) / every : 0;
    const bool animated = ImageFormatFor(args.Output) == TImageFormat::Gif;
    // The animation keeps what it shows so far, 3 bytes a pixel.
    const std::uint64_t memory =
        args.Render.PictureBytes() + (animated ? 3 * std::uint64_t(size) * size : 0) + kProgramBytes;
    if (size > kLargeSize)
        Say("--size " + std::to_string(size) + ": " + std::to_string(std::uint64_t(size) * size) +
            " pixels, about " + Bytes(memory) + " of memory");
    if (frameCount > kManyFrames)
        Say(std::to_string(frameCount) + " frames in " + Quoted(args.Frames) + ", about " +
            Bytes(frameCount * kPngBytesPerRow * std::uint64_t(size)) + " on disk in all");

    if (const QString face = StandInFace(args.Render.Font); !face.isEmpty())
        Say("warning: the font face " + Quoted(args.Render.Font.Name) +
            " is not installed; the text is drawn in " + Quoted(face.toUtf8()));

    // The animation of -o FILE.gif is made as the scan goes; like the
    // renderer it takes its memory now.
    std::optional<TRenderer> made;
    std::optional<TScanAnimation> animation;
    try {
        made.emplace(args.Render);
        if (animated)
            animation.emplace(made->Surface.ImageWidth(), rows, args.Every, args.Duration);
        if (!HasRoom(kWorkRoom))
            throw std::bad_alloc();
    } catch (const std::bad_alloc &) {
        std::string with;
        if (args.Render.KeepBefore)
            with += " --before";
        if (args.Render.Stats)
            with += " --stats";
        if (animated)
            with += " -o " + Quoted(args.Output);
        Say("not enough memory: --size " + std::to_string(size) + (with.empty() ? "" : " with" + with) +
            " needs about " + Bytes(memory));
        return kExitError;
    }
    TRenderer &renderer = *made;
    if (!args.From.isEmpty()) {
        std::string why;
        const TStartPictureResult read = ReadStartPicture(args.From, size, renderer.From, why);
        if (read != TStartPictureResult::Read) {
            Say("--from " + Quoted(args.From) + ": " + why);
            return read == TStartPictureResult::WrongSize ? kExitUsage : kExitError;
        }
    }

    if (animation) {
        renderer.OnScanStart = [&] {
            if (!animation->ScanStarting(renderer.Surface.Bitmap)) {
                std::string why;
                animation->Finish(why);
                throw TFrameFailed{"cannot make the animation: " + why};
            }
        };
    }
    gProgress.Start(std::uint64_t(size) * size >= kSlowPixels);
    renderer.OnRow = [&](int row) {
        if (animation && !animation->RowFinished(row, renderer.Surface.Bitmap)) {
            std::string why;
            animation->Finish(why);
            throw TFrameFailed{"cannot make the animation: " + why};
        }
        const int done = row + 1;
        if (outputs.Frames && (done % every == 0 || done == rows)) {
            std::string error;
            if (!outputs.Frames->Write(renderer.Surface.Bitmap, error))
                throw TFrameFailed{error};
        }
        gProgress.Show("row " + std::to_string(done) + " of " + std::to_string(rows) +
                       (outputs.Frames ? ", frame " + std::to_string(outputs.Frames->Written()) + " of " +
                                             std::to_string(frameCount)
                                       : ""));
    };
    // --stats then counts the holes, row by row again: at --size 5000 some
    // 17 seconds that would otherwise show as the scan's last row.
    renderer.OnHolesRow = [&](int row) {
        gProgress.Show("counting the holes, row " + std::to_string(row + 1) + " of " + std::to_string(rows),
                       row == 0);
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
    gProgress.Clear();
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
    // The frames are complete: only now may the old ones past them go.
    if (std::string error; outputs.Frames && !outputs.Frames->RemoveOldFrames(error)) {
        Say(error);
        return kExitError;
    }

    QByteArray gif;
    if (animation) {
        std::string why;
        gProgress.Show("making the animation", true);
        gif = animation->Finish(why);
        if (gif.isEmpty()) {
            Say("cannot make the animation " + Quoted(args.Output) + ": " + why);
            return kExitError;
        }
        if (const int n = animation->ApproximatedFrames())
            Say(Quoted(args.Output) + ": " + std::to_string(n) + (n == 1 ? " frame needs" : " frames need") +
                " more than 256 colours; " + (n == 1 ? "its" : "their") + " colours are the nearest of 256");
    }
    const bool written = WriteOutputs(renderer, outputs, animation ? &gif : nullptr);
    gProgress.Clear();
    if (!written)
        return kExitError;

    if (args.Stats) {
        const auto &s = renderer.Stats;
        std::printf("nonwhite: %ld\nplotted: %ld\ndropped: %ld\nonto-nonwhite: %ld\nrotated-again: %ld\n"
                    "holes: %ld\n",
                    s.NonWhite, s.Plotted, s.Dropped, s.OntoNonWhite, s.RotatedAgain, s.Holes);
    }
    return 0;
}

// Checks and closes standard output, as the GNU tools do at their end: the
// --stats lines or --help on a full disk, or on /dev/full, were not written,
// and that is an error too. (Nothing pending and no stream at all, EBADF, is
// no error: standard output closed by the caller and never written.)
int CloseStandardOutput(int status)
{
    const bool failedEarlier = std::ferror(stdout) != 0;
    const bool pending = __fpending(stdout) != 0;
    errno = 0;
    const bool failed = std::fclose(stdout) != 0;
    const int error = failed ? errno : 0;
    if (!failedEarlier && !(failed && (pending || error != EBADF)))
        return status;
    // An earlier failure's reason is gone: the word alone, as the GNU tools say it.
    Say(error != 0 ? "write error: " + SystemReason(error) : std::string("write error"));
    return kExitError;
}

int Run(int argc, char **argv)
{
    const TParsedCommandLine parsed = ParseCommandLine(argc, argv);
    switch (parsed.Action) {
    case TParsedCommandLine::TAction::Help:
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    case TParsedCommandLine::TAction::Version:
        std::printf("%s\n", rotation::VersionLine(kProgram).c_str());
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

} // namespace

int main(int argc, char **argv)
{
    // 64-bit precision and rounding to nearest, before anything computes.
    rotation::SetFloatingPointMode();
    RememberUmask();
    TOutputFile::SetUpSignals();
    return CloseStandardOutput(Run(argc, argv));
}
