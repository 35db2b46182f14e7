// The command line of `rotation`: the start-up options it honours as an X
// toolkit program does (one dash: -iconic, -maximized, -display NAME), Qt's
// own options passed on to Qt, --help and --version. It is read before any
// window system is opened, so that --help, --version and a bad option need
// no display.
#pragma once

#include "qtsurface/quoted.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <Qt>

// As messages and --version name the program.
inline constexpr char kProgramName[] = "rotation";

struct TCommandLine {
    enum class TAction { Run, Help, Version, UsageError };
    TAction Action = TAction::Run;
    // With UsageError: what is wrong, one line, without the program's name.
    QString Error;
    // The start-up show state of the drawing window (-iconic, -maximized;
    // the last one given counts, as with X toolkit programs).
    Qt::WindowState ShowState = Qt::WindowNoState;
    // -display NAME and -platform NAME as given, or empty.
    QString Display;
    QString Platform;
    // -platformpluginpath FOLDER as given, or empty.
    QString PluginPath;
    // --pace SECONDS, or ROTATION_PACE: the time a "Draw" spreads its scan
    // over; 0 is no pacing.
    double Pace = 0;
};

// Reads the arguments, the program's name first (as argv holds them), and
// the environment variables the program takes (ROTATION_PACE).
TCommandLine ParseCommandLine(const QStringList &arguments,
                              const QProcessEnvironment &environment = QProcessEnvironment());

// Values in messages are quoted as rotation-render quotes them.
using rotation::qt::Quoted;

// The text of --help, and the hint printed after a usage error.
QString CommandLineHelp();
QString CommandLineUsageHint();
