#include "render/run.h"

#include "core/exitstatus.h"
#include "core/explanationfigure.h"
#include "core/sweep.h"
#include "qtsurface/explainview.h"
#include "qtsurface/quoted.h"
#include "qtsurface/standardoutput.h"
#include "render/comparison.h"
#include "render/datasize.h"
#include "render/explainjson.h"
#include "render/fontcheck.h"
#include "render/framerows.h"
#include "render/imagefile.h"
#include "render/memory.h"
#include "render/offscreenqt.h"
#include "render/outputs.h"
#include "render/progress.h"
#include "render/rendercommandline.h"
#include "render/renderer.h"
#include "render/scananimation.h"
#include "render/startpicture.h"

#include <QBuffer>

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace rotation::render {

using qt::Quoted;

namespace {

// Work beyond these gets a word up front.
constexpr int kLargeSize = 5000;
constexpr int kManyFrames = 1000;
// A picture of this many pixels takes about a second or more: its progress
// shows from the start.
constexpr std::uint64_t kSlowPixels = 4'000'000;
// A finished picture as PNG: about this many bytes a row (500: 19 kB,
// 2000: 104 kB, 5000: 349 kB; the text's edges grow with the side).
constexpr std::uint64_t kPngBytesPerRow = 70;

// A frame that could not be written ends the run.
struct TFrameFailed {
    std::string Message;
};

// The command with what it writes as it goes: the frames, the animation,
// the progress.
class TRun {
public:
    TRun(const TRenderCommandLine &args, TOutputs &outputs)
        : args_(args), outputs_(outputs), rows_(args.Render.Size),
          // the frames folder's: every row unless --every says otherwise
          frameRows_(rows_, args.Every > 0 ? args.Every : 1), frameCount_(outputs.Frames ? frameRows_.Count() : 0),
          animated_(ImageFormatFor(args.Output) == TImageFormat::Gif)
    {}

    int Go()
    {
        if (args_.From.isEmpty() && !HasFonts()) {
            Say("no font is installed (fontconfig finds none): the text cannot be drawn");
            return kExitFailure;
        }
        Announce();
        if (!MakeWork())
            return kExitFailure;
        if (const int status = ReadFromPicture(); status != 0)
            return status;
        HookUp();
        if (!Scan() || !FinishFrames())
            return kExitFailure;
        TFinished finished;
        if (!Finish(finished) || !Write(finished))
            return kExitFailure;
        Report(finished);
        return 0;
    }

private:
    // What the run has made besides the picture, to write or to print.
    struct TFinished {
        QByteArray Gif;            // -o FILE.gif
        QByteArray Explanation;    // --explain: the words or the JSON
        QByteArray ExplainPicture; // --explain-picture: the PNG
        QByteArray Comparison;     // --compare: the PNG
        QByteArray Plot;           // --plot: the SVG
        std::string Sweep;         // --sweep: the CSV
        std::vector<TMethodFigures> Figures;
    };

    // Large work, and a face that is not there, get a word before the work.
    void Announce()
    {
        const int size = args_.Render.Size;
        if (size > kLargeSize)
            Say("--size " + std::to_string(size) + ": " + std::to_string(std::uint64_t(size) * size) +
                " pixels, about " + DataSize(MemoryNeeded(args_.Render, animated_)) + " of memory");
        if (frameCount_ > kManyFrames)
            Say(std::to_string(frameCount_) + " frames in " + Quoted(args_.Frames) + ", about " +
                DataSize(frameCount_ * kPngBytesPerRow * std::uint64_t(size)) + " on disk in all");
        if (const QString face = StandInFace(args_.Render.Font); !face.isEmpty())
            Say("warning: the font face " + Quoted(args_.Render.Font.Name) +
                " is not installed; the text is drawn in " + Quoted(face.toUtf8()));
    }

    // The renderer, and the animation of -o FILE.gif, made as the scan goes,
    // take their memory now; what the work takes after the scan is made sure
    // of too. Returns false when it cannot be had (said).
    bool MakeWork()
    {
        try {
            renderer_.emplace(args_.Render);
            if (animated_)
                animation_.emplace(renderer_->Surface.ImageWidth(), rows_, args_.Every, args_.Duration);
            if (!HasRoom(kWorkRoom + AfterScanBytes(args_.Render)))
                throw std::bad_alloc();
            return true;
        } catch (const std::bad_alloc &) {
            std::string with;
            if (args_.Render.WantBefore)
                with += " --before";
            if (args_.Render.FromPicture)
                with += " --from";
            if (args_.Render.Stats)
                with += " --stats";
            if (args_.Render.Explain)
                with += " --explain";
            if (args_.Render.Generations)
                with += " --generations";
            if (args_.Render.Scale > 1)
                with += " --scale " + std::to_string(args_.Render.Scale);
            if (animated_)
                with += " -o " + Quoted(args_.Output);
            Say("not enough memory: --size " + std::to_string(args_.Render.Size) +
                (with.empty() ? "" : " with" + with) + " needs about " +
                DataSize(MemoryNeeded(args_.Render, animated_)));
            return false;
        }
    }

    // --from: the picture the scan starts from, in place of the text. One of
    // another size is a slip of the command line; one that cannot be read,
    // a failure. Both said.
    int ReadFromPicture()
    {
        if (args_.From.isEmpty())
            return 0;
        std::string why;
        const TStartPictureResult read = ReadStartPicture(args_.From, args_.Render.Size, renderer_->From, why);
        if (read == TStartPictureResult::Read)
            return 0;
        Say("--from " + Quoted(args_.From) + ": " + why);
        return read == TStartPictureResult::WrongSize ? kExitUsage : kExitFailure;
    }

    void HookUp()
    {
        TRenderer &renderer = *renderer_;
        if (animation_)
            renderer.OnScanStart = [this] {
                if (!animation_->ScanStarting(renderer_->Surface.Bitmap))
                    AnimationFailed();
            };
        Progress().Start(std::uint64_t(rows_) * rows_ >= kSlowPixels);
        renderer.OnRow = [this](int row) { RowFinished(row); };
        // --stats then counts the holes, row by row again: at --size 5000 some
        // 17 seconds that would otherwise show as the scan's last row.
        renderer.OnHolesRow = [this](int row) {
            Progress().Show("counting the holes, row " + std::to_string(row + 1) + " of " + std::to_string(rows_),
                            row == 0);
        };
    }

    [[noreturn]] void AnimationFailed()
    {
        std::string why;
        animation_->Finish(why);
        throw TFrameFailed{"cannot make the animation: " + why};
    }

    void RowFinished(int row)
    {
        const TRaster &picture = renderer_->Surface.Bitmap;
        if (animation_ && !animation_->RowFinished(row, picture))
            AnimationFailed();
        if (outputs_.Frames && frameRows_.Due(row)) {
            std::string error;
            if (!outputs_.Frames->Write(picture, error))
                throw TFrameFailed{error};
        }
        Progress().Show("row " + std::to_string(row + 1) + " of " + std::to_string(rows_) +
                        (outputs_.Frames ? ", frame " + std::to_string(outputs_.Frames->Written()) + " of " +
                                               std::to_string(frameCount_)
                                         : ""));
    }

    // Runs the command. Returns false when it fails (said), with what it
    // leaves behind.
    bool Scan()
    {
        bool done = false;
        std::string failure;
        try {
            done = renderer_->Run();
            if (!done)
                failure = "angle " + Quoted(args_.Render.Angle) + ": " + renderer_->Error;
        } catch (const TFrameFailed &f) {
            failure = f.Message;
        }
        Progress().Clear();
        if (done)
            return true;
        Say(failure);
        if (outputs_.Frames) {
            const int n = outputs_.Frames->Written();
            if (n > 0)
                Say(std::to_string(n) + (n == 1 ? " frame was" : " frames were") + " written to " +
                    Quoted(args_.Frames) + " before the error; no other file was written");
            outputs_.Frames->Abandon();
        }
        return false;
    }

    // The frames are complete: only now may the old ones past them go.
    bool FinishFrames()
    {
        std::string error;
        if (!outputs_.Frames || outputs_.Frames->RemoveOldFrames(error))
            return true;
        Say(error);
        return false;
    }

    bool FinishAnimation(QByteArray &gif)
    {
        std::string why;
        Progress().Show("making the animation", true);
        gif = animation_->Finish(why);
        if (gif.isEmpty()) {
            Say("cannot make the animation " + Quoted(args_.Output) + ": " + why);
            return false;
        }
        if (const int n = animation_->ApproximatedFrames())
            Say(Quoted(args_.Output) + ": " + std::to_string(n) + (n == 1 ? " frame needs" : " frames need") +
                " more than " + std::to_string(TGifAnimation::kMostColours) + " colours; " +
                (n == 1 ? "its" : "their") + " colours are the nearest of " +
                std::to_string(TGifAnimation::kMostColours));
        return true;
    }

    // After the scan: the animation made, the pixel explained, and the
    // picture painted by generation. Returns false when one fails (said).
    bool Finish(TFinished &finished)
    {
        if (animation_ && !FinishAnimation(finished.Gif))
            return false;
        // The pixel is explained on the picture as the scan left it, before
        // it is painted by generation.
        if (args_.Render.Explain && !Explain(finished.Explanation, finished.ExplainPicture))
            return false;
        if (args_.Render.Generations)
            PaintGenerations(*renderer_->History(), renderer_->Surface.Bitmap);
        if (!args_.Compare.isEmpty() && !Compare(finished))
            return false;
        if (args_.Sweeping)
            SweepAngles(finished);
        return true;
    }

    // The files, all of them or none (said).
    bool Write(const TFinished &finished)
    {
        TEncodedOutputs encoded;
        encoded.Animation = animation_ ? &finished.Gif : nullptr;
        encoded.ExplainPicture = outputs_.ExplainPicture ? &finished.ExplainPicture : nullptr;
        encoded.Compare = outputs_.Compare ? &finished.Comparison : nullptr;
        encoded.Plot = outputs_.Plot ? &finished.Plot : nullptr;
        const bool written = WriteOutputs(*renderer_, outputs_, encoded);
        Progress().Clear();
        return written;
    }

    // Standard output, once every file is written: the counts of --stats,
    // then the explanation (the counts inside its JSON, one object).
    void Report(const TFinished &finished) const
    {
        if (args_.Render.Stats && !(args_.Render.Explain && args_.Json))
            PrintStats();
        if (args_.Render.Faults)
            PrintFaults();
        if (args_.Render.Stats && !args_.Compare.isEmpty())
            PrintFaultsTable(finished.Figures);
        if (args_.Render.Explain)
            qt::PutStandardOutput(finished.Explanation.toStdString());
        if (args_.Sweeping)
            qt::PutStandardOutput(finished.Sweep);
    }

    // --sweep: every method at every angle of the range, on the picture
    // before the scan; a method that fails at an angle is said, its cells
    // left empty.
    void SweepAngles(TFinished &finished) const
    {
        TSweep sweep(args_.Sweep, renderer_->Before);
        finished.Sweep = SweepCsvHeader();
        while (!sweep.Finished()) {
            Progress().Show("sweeping, angle " + std::to_string(sweep.Done() + 1) + " of " +
                                std::to_string(sweep.Count()),
                            sweep.Done() == 0);
            sweep.Next();
            const TSweepRow &row = sweep.Rows().back();
            finished.Sweep += SweepCsvLine(row);
            for (std::size_t i = 0; i < row.Methods.size(); ++i)
                if (!row.Methods[i].Done)
                    Say("--sweep, angle " + row.Angle + ", " + Methods()[i].Name + ": " + row.Methods[i].Error);
        }
        Progress().Clear();
        if (outputs_.Plot)
            finished.Plot = QByteArray::fromStdString(SweepSvg(sweep));
    }

    // --compare: every method of the table on the same picture.
    bool Compare(TFinished &finished) const
    {
        Progress().Show("comparing the methods", true);
        const TRaster picture = CompareMethods(args_.Render, renderer_->From, finished.Figures);
        // Written as -o writes its pictures: Qt's PNG writer took longer than
        // the five methods' work (compressing at zlib's default level with
        // every filter tried).
        QBuffer buffer(&finished.Comparison);
        buffer.open(QIODevice::WriteOnly);
        std::string why;
        if (WriteImage(picture, TImageFormat::Png, buffer, why))
            return true;
        Say("cannot make the picture " + Quoted(args_.Compare) + (why.empty() ? "" : ": " + why));
        return false;
    }

    // --explain: the words or the JSON, and the magnified views as PNG.
    bool Explain(QByteArray &text, QByteArray &picture) const
    {
        Progress().Show("explaining pixel " + std::to_string(args_.ExplainPixel.X) + "," +
                            std::to_string(args_.ExplainPixel.Y),
                        true);
        if (!MethodOf(args_.Render.Method).HasHistory) {
            const TMethodExplanation e = renderer_->ExplainByMethod(args_.ExplainPixel);
            // The reason, then the numbers (or with --bits the bits).
            text = args_.Json ? MethodExplanationJson(e)
                              : QByteArray::fromStdString(MethodExplanationLayers(e, args_.Bits));
            return true;
        }
        const TPixelExplainer explainer = renderer_->Explainer();
        const TPixelExplanation e = explainer.Explain(args_.ExplainPixel);
        // The reason, then the numbers (and with --bits the bits beside them).
        text = args_.Json ? ExplanationJson(e, explainer.Facts(), args_.Render.Stats ? &renderer_->Stats : nullptr)
                          : QByteArray::fromStdString(ExplanationLayers(e, explainer.Facts(), true, args_.Bits));
        if (!outputs_.ExplainPicture)
            return true;
        if (IsSvgFile(args_.ExplainPicture)) {
            picture = QByteArray::fromStdString(
                ExplanationSvg(explainer, e, explainer.Surface().Bitmap, args_.Render.Scale));
            return true;
        }
        QBuffer buffer(&picture);
        buffer.open(QIODevice::WriteOnly);
        if (qt::ExplanationPicture(explainer, e, args_.Render.Scale).save(&buffer, "PNG"))
            return true;
        Say("cannot make the picture " + Quoted(args_.ExplainPicture));
        return false;
    }

    void PrintStats() const
    {
        for (const TStatsName &s : kStatsNames)
            std::printf("%s: %ld\n", s.Name, s.Count(renderer_->Stats));
    }

    void PrintFaults() const
    {
        const TScanFaults &f = renderer_->Stats.Faults;
        const TRoundTrip &r = renderer_->Stats.RoundTrip;
        std::printf("missed: %ld\nextra: %ld\nwritten-more-than-once: %ld\nlost-sources: %ld\n"
                    "round-trip-restored: %ld\nround-trip-lost: %ld\nround-trip-added: %ld\n",
                    f.Missed, f.Extra, f.WrittenMoreThanOnce, f.LostSources, r.Restored, r.Lost, r.Added);
    }

    // With --compare: the faults of every method, a line each.
    static void PrintFaultsTable(const std::vector<TMethodFigures> &figures)
    {
        std::printf("\n%-10s %8s %8s %8s %8s %8s %8s %8s\n", "method", "missed", "extra", "twice", "lost",
                    "restored", "rt-lost", "rt-added");
        for (const TMethodFigures &f : figures) {
            if (!f.Done) {
                std::printf("%-10s %s\n", f.Method->Name, f.Error.c_str());
                continue;
            }
            const TScanFaults &x = f.Stats.Faults;
            const TRoundTrip &r = f.Stats.RoundTrip;
            std::printf("%-10s %8ld %8ld %8ld %8ld %8ld %8ld %8ld\n", f.Method->Name, x.Missed, x.Extra,
                        x.WrittenMoreThanOnce, x.LostSources, r.Restored, r.Lost, r.Added);
        }
    }

    const TRenderCommandLine &args_;
    TOutputs &outputs_;
    const int rows_;
    const TFrameRows frameRows_;
    const int frameCount_;
    const bool animated_;
    std::optional<TRenderer> renderer_;
    std::optional<TScanAnimation> animation_;
};

} // namespace

int Render(const TRenderCommandLine &args, char *program)
{
    TOutputs outputs;
    if (const int status = CheckOutputs(args, outputs))
        return status;
    TOffscreenQt qt;
    if (!qt.Start(program))
        return kExitFailure;
    return TRun(args, outputs).Go();
}

} // namespace rotation::render
