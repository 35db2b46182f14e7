#include "render/outputs.h"

#include "core/exitstatus.h"
#include "qtsurface/quoted.h"
#include "render/imagefile.h"
#include "render/outputfile.h"
#include "render/paths.h"
#include "render/progress.h"
#include "render/rendercommandline.h"
#include "render/renderer.h"

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace rotation::render {

using qt::Quoted;

int CheckOutputs(const TRenderCommandLine &args, TOutputs &outputs)
{
    std::string why;
    auto cannot = [&](const QByteArray &name) {
        Say("cannot write " + Quoted(name) + ": " + why);
        return kExitFailure;
    };
    std::vector<std::pair<const char *, const TOutputTarget *>> files;
    for (const auto &[option, name, target] :
         {std::tuple{"-o", &args.Output, &outputs.Output}, std::tuple{"--before", &args.Before, &outputs.Before},
          std::tuple{"--explain-picture", &args.ExplainPicture, &outputs.ExplainPicture},
          std::tuple{"--round-trip", &args.RoundTrip, &outputs.RoundTrip},
          std::tuple{"--compare", &args.Compare, &outputs.Compare},
          std::tuple{"--plot", &args.Plot, &outputs.Plot}}) {
        if (name->isEmpty())
            continue;
        target->emplace();
        if (!ResolveOutputTarget(*name, **target, why))
            return cannot(*name);
        files.emplace_back(option, &**target);
    }
    if (!args.Frames.isEmpty())
        outputs.Frames.emplace(args.Frames, args.Overwrite);

    // Overlaps first: they are mistakes in the command, whatever is on disk.
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t j = i + 1; j < files.size(); ++j)
            if (files[i].second->Key == files[j].second->Key)
                return SayUsageError(std::string(files[i].first) + " and " + files[j].first +
                                     " name the same file, " + Quoted(files[i].second->Path));
    const QByteArray frames = outputs.Frames ? FolderKey(args.Frames) : QByteArray();
    for (const auto &[option, file] : files) {
        if (!outputs.Frames)
            break;
        if (file->Key == frames)
            return SayUsageError(std::string(option) + " names the frames folder " + Quoted(args.Frames));
        if (FolderKey(file->Folder) == frames && TFrameFolder::IsFrameName(BaseName(file->Path)))
            return SayUsageError(std::string(option) + " " + Quoted(file->Name) +
                                 " would be a frame: use another name, or another folder for --frames");
    }

    if (outputs.Frames && !outputs.Frames->Check(why)) {
        Say("cannot use the folder " + Quoted(args.Frames) + " for the frames: " + why);
        return kExitFailure;
    }
    // Frames of another run, or another program's of the same names, are
    // replaced only when the command says so.
    if (outputs.Frames)
        if (const std::string refusal = outputs.Frames->Refusal(); !refusal.empty())
            return SayUsageError(refusal);
    for (const auto &[option, file] : files) {
        // A file in the frames folder, when that is still to be made, waits for it.
        const bool inFrames = outputs.Frames && FolderKey(file->Folder) == frames;
        if (!inFrames && !CanCreateIn(*file, why))
            return cannot(file->Name);
    }
    return 0;
}

bool WriteOutputs(const TRenderer &renderer, const TOutputs &outputs, const TEncodedOutputs &encoded)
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
    if (outputs.Output)
        jobs.push_back({&renderer.Surface.Bitmap, *outputs.Output, nullptr, encoded.Animation});
    if (outputs.ExplainPicture)
        jobs.push_back({nullptr, *outputs.ExplainPicture, nullptr, encoded.ExplainPicture});
    if (outputs.Compare)
        jobs.push_back({nullptr, *outputs.Compare, nullptr, encoded.Compare});
    if (outputs.Plot)
        jobs.push_back({nullptr, *outputs.Plot, nullptr, encoded.Plot});
    if (outputs.RoundTrip)
        jobs.push_back({&renderer.RoundTripPicture, *outputs.RoundTrip, nullptr, nullptr});
    for (TJob &job : jobs) {
        // Again now: the run may have taken long, and things change.
        std::string why;
        const QByteArray name = job.Target.Name;
        if (!ResolveOutputTarget(name, job.Target, why) || !CanCreateIn(job.Target, why)) {
            Say("cannot write " + Quoted(name) + ": " + why);
            return false;
        }
        job.File = std::make_unique<TOutputFile>(job.Target);
        Progress().Show("writing " + Quoted(name), true);
        bool done = false;
        if (job.Encoded)
            done = EncodeInto(*job.File, *job.Encoded);
        else if (renderer.Options().Scale > 1)
            done = EncodeInto(*job.File, job.Picture->Magnified(renderer.Options().Scale), *ImageFormatFor(name));
        else
            done = EncodeInto(*job.File, *job.Picture, *ImageFormatFor(name));
        if (!done) {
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

} // namespace rotation::render
