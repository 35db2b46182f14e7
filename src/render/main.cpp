// rotation-render: the program's "Draw" without windows, written to image
// files. See --help, or the manual page.
#include "core/exitstatus.h"
#include "core/fpu.h"
#include "core/version.h"
#include "qtsurface/standardoutput.h"
#include "render/filemode.h"
#include "render/hugepages.h"
#include "render/progress.h"
#include "render/rendercommandline.h"
#include "render/run.h"
#include "render/stoppingsignals.h"

#include <cstdio>
#include <new>

using namespace rotation::render;

namespace {

int Run(int argc, char **argv)
{
    const TParsedRenderCommandLine parsed = ParseRenderCommandLine(argc, argv);
    switch (parsed.Action) {
    case TParsedRenderCommandLine::TAction::Help:
        rotation::qt::PutStandardOutput(HelpText());
        return 0;
    case TParsedRenderCommandLine::TAction::Version:
        std::printf("%s\n", rotation::VersionLine(kRenderName).c_str());
        return 0;
    case TParsedRenderCommandLine::TAction::UsageError:
        return SayUsageError(parsed.Error);
    case TParsedRenderCommandLine::TAction::Run:
        break;
    }
    // Every allocation is made where running out of memory is caught: here
    // at the latest, with a message and status 1, never an abort.
    try {
        return Render(parsed.Args, argv[0]);
    } catch (const std::bad_alloc &) {
        RemoveTemporaryFilesNow();
        Say("not enough memory");
        return rotation::kExitFailure;
    }
}

} // namespace

int main(int argc, char **argv)
{
    rotation::qt::HoldClosedStandardStreams();
    // 64-bit precision and rounding to nearest, before anything computes.
    rotation::SetFloatingPointMode();
    RememberUmask();
    SetUpSignals();
    AskHugePagesForLargePictures();
    rotation::qt::TakeBrokenPipesAsWriteErrors();
    return rotation::qt::CloseStandardOutput(Run(argc, argv), kRenderName);
}
