// The files a run writes: -o, --before, --explain-picture and the --frames
// folder, checked before any work and written at its end.
#pragma once

#include "render/framefolder.h"
#include "render/outputtarget.h"

#include <QByteArray>

#include <optional>

namespace rotation::render {

struct TRenderCommandLine;
class TRenderer;

struct TOutputs {
    std::optional<TOutputTarget> Output; // none when only a pixel is explained
    std::optional<TOutputTarget> Before;
    std::optional<TOutputTarget> ExplainPicture;
    std::optional<TOutputTarget> RoundTrip;
    std::optional<TOutputTarget> Compare;
    std::optional<TOutputTarget> Plot;
    std::optional<TFrameFolder> Frames;
};

// What is written besides the pictures: encoded already.
struct TEncodedOutputs {
    const QByteArray *Animation = nullptr;      // the file for -o, when a .gif
    const QByteArray *ExplainPicture = nullptr; // the PNG of --explain-picture
    const QByteArray *Compare = nullptr;        // the PNG of --compare
    const QByteArray *Plot = nullptr;           // the SVG of --plot
};

// Finds where every output lands, before any work, and says what is wrong.
// Exit status 0 when all is well, 1 when a file cannot be written, 2 when
// the outputs overlap or the frames folder holds frames and --overwrite is
// not given.
int CheckOutputs(const TRenderCommandLine &args, TOutputs &outputs);

// Writes the finished pictures: all of them to temporary files first, then
// put in place together, so that a full disk found in the second file, or a
// Ctrl-C while they are put in place, leaves the first in step with it.
// Returns false when a file could not be written, which is said.
bool WriteOutputs(const TRenderer &renderer, const TOutputs &outputs, const TEncodedOutputs &encoded);

} // namespace rotation::render
