// rotation: watch a raster picture being rotated pixel by pixel.
#include "app/application.h"
#include "app/commandline.h"
#include "app/controlpanel.h"
#include "app/graph2d_2005.h"
#include "app/guardedqapplication.h"
#include "app/windowsystem.h"
#include "core/exitstatus.h"
#include "core/fpu.h"
#include "core/version.h"
#include "qtsurface/qtchatter.h"
#include "qtsurface/standardoutput.h"

#include <cstdio>
#include <optional>

int main(int argc, char **argv)
{
    rotation::qt::HoldClosedStandardStreams();
    // 64-bit precision and rounding to nearest, before anything computes.
    rotation::SetFloatingPointMode();
    // Read before Qt starts: --help, --version and a bad option need no
    // display, and a missing display gets a message rather than Qt's abort.
    // Both as the bytes given, as Qt takes them.
    QByteArrayList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    const TEnvironment environment = SystemEnvironment();
    const TRotationCommandLine line = ParseRotationCommandLine(arguments, environment);
    switch (line.Action) {
    case TRotationCommandLine::TAction::Help:
        // Only here, where nothing but standard output is written: the
        // program itself leaves SIGPIPE to Qt and the X library.
        rotation::qt::TakeBrokenPipesAsWriteErrors();
        std::fputs(qPrintable(CommandLineHelp()), stdout);
        return rotation::qt::CloseStandardOutput(0, kRotationName);
    case TRotationCommandLine::TAction::Version:
        rotation::qt::TakeBrokenPipesAsWriteErrors();
        std::printf("%s\n", rotation::VersionLine(kRotationName).c_str());
        return rotation::qt::CloseStandardOutput(0, kRotationName);
    case TRotationCommandLine::TAction::UsageError:
        std::fprintf(stderr, "%s: %s\n%s\n", kRotationName, qPrintable(line.Error),
                     qPrintable(CommandLineUsageHint()));
        return rotation::kExitUsage;
    case TRotationCommandLine::TAction::Run:
        break;
    }
    TWindowSystem system = ChooseWindowSystem(line, environment);
    // Each platform asked for is looked at before Qt tries it: Qt aborts
    // when none can be used. The X display, when opened, is held open until
    // Qt has its own connection.
    std::optional<TDisplayCheck> display;
    TPlatformProbe probe;
    probe.Plugins = [&system] { return PlatformPlugins(system.PluginPath); };
    probe.OpenDisplay = [&display](const QByteArray &name) {
        display.emplace(name);
        return display->Answer();
    };
    probe.CompositorAnswers = SocketAnswers;
    const TPlatformChoice choice = ChoosePlatform(system, probe);
    if (!choice.Refusal.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", kRotationName, qPrintable(choice.Refusal));
        return rotation::kExitFailure;
    }
    if (!choice.Note.isEmpty())
        std::fprintf(stderr, "%s: %s\n", kRotationName, qPrintable(choice.Note));
    if (!system.AskFor.isEmpty()) {
        // the program's own choice: Qt is asked for the one that can be used
        system.AskFor = choice.Platform;
        system.Platforms = QByteArrayList{choice.Platform};
    }
    ApplyWindowSystem(system);
    rotation::qt::HoldBackQtChatter();

    // Until the windows stand, a platform that cannot start ends the
    // program with one line.
    std::optional<TPlatformStart> start(std::in_place, system);
    TGuardedQApplication qtApplication(argc, argv);
    display.reset(); // Qt has a connection of its own now
    TApplication application;
    // The start-up show state, as a launcher asks for it on X; it applies to
    // the drawing window.
    application.StartupShowState = line.ShowState;

    CreateProgramWindows();
    start.reset();
    if (Draw2D) {
        Draw2D->Pacer().SetPace(line.Pace);
        Draw2D->ScanMethod = line.Method;
        if (line.Step)
            Draw2D->OpenScanWindow();
    }
    application.Run();
    DestroyProgramWindows();
    return 0;
}
