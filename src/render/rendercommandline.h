// rotation-render's command line: the options, their checks and the help.
//
// Arguments are taken as the bytes the caller gave: file names are used as
// they are (a name that is not valid UTF-8 is still that name), the angle and
// the font name go to the command as bytes, as the program's entry would.
#pragma once

#include "core/sweep.h"
#include "qtsurface/usage.h"
#include "render/gifanimation.h"
#include "render/renderer.h"

#include <QByteArray>

#include <string>
#include <vector>

namespace rotation::render {

// As messages and --version name the program.
inline constexpr char kRenderName[] = "rotation-render";

// Beyond this the work is days of frames and gigabytes of picture.
inline constexpr int kLargestSize = 20000;
inline constexpr int kLargestFontHeight = 2000;
// --scale: up to 16 device pixels a picture pixel, as the explain views'
// magnification goes.
inline constexpr int kLargestScale = 16;
// The play time of an animation's scan, in seconds: one frame of the
// shortest delay that plays as written (a GIF's delays are hundredths of a
// second) to an hour.
inline constexpr double kShortestDuration = TGifAnimation::kShortestDelay / 100.0;
inline constexpr double kLongestDuration = 3600;
inline constexpr double kDefaultDuration = 5;

struct TRenderCommandLine {
    TRenderOptions Render;
    QByteArray Output;                  // -o: the finished picture
    QByteArray Before;                  // --before: the picture just before the scan, or empty
    QByteArray From;                    // --from: the picture the scan starts from, or empty for the text
    QByteArray Frames;                  // --frames: the folder for a frame after every row, or empty
    int Every = 0;                      // --every: a frame every K rows (and the last); 0 when not given
    double Duration = kDefaultDuration; // --duration: the play time of the scan in a .gif, in seconds
    // --overwrite: frames that the --frames folder holds already are replaced
    bool Overwrite = false;
    // --explain X,Y (Render.Explain): the pixel to explain, printed in words or
    // (--json) as one JSON object; --explain-picture: its magnified view.
    TPoint ExplainPixel;
    bool Json = false;
    bool Bits = false; // --bits: the words with the exact form of every number
    QByteArray ExplainPicture;
    // --round-trip: the copy alone turned back by the negated angle (Render.RoundTrip)
    QByteArray RoundTrip;
    // --compare: every method side by side
    QByteArray Compare;
    // --sweep FROM:TO:STEP: the faults of every method at every angle of the
    // range, as CSV on standard output (Sweeping); --plot: their plot as SVG
    bool Sweeping = false;
    TSweepRange Sweep;
    QByteArray Plot;
};

struct TParsedRenderCommandLine {
    using TAction = qt::TCommandLineAction;
    TAction Action = TAction::UsageError;
    TRenderCommandLine Args;
    std::string Error; // what is wrong, for UsageError; names the option and the value
};

// Parses argv[1 ..]. Checks everything that needs no file system.
TParsedRenderCommandLine ParseRenderCommandLine(const std::vector<QByteArray> &arguments);
TParsedRenderCommandLine ParseRenderCommandLine(int argc, char **argv);

// The text of --help.
std::string HelpText();
// The line that follows the message of a usage error, without a line break.
std::string UsageHint();

} // namespace rotation::render
