// The command line of `rotation`: the start-up options it honours as an X
// toolkit program does (one dash: -iconic, -maximized, -display NAME), Qt's
// own options passed on to Qt, --help and --version. It is read before any
// window system is opened, so that --help, --version and a bad option need
// no display.
#pragma once

#include "core/scanmethod.h"
#include "qtsurface/quoted.h"
#include "qtsurface/usage.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QString>
#include <Qt>

// As messages and --version name the program.
inline constexpr char kRotationName[] = "rotation";

struct TRotationCommandLine {
    using TAction = rotation::qt::TCommandLineAction;
    TAction Action = TAction::Run;
    // With UsageError: what is wrong, one line, without the program's name.
    QString Error;
    // The start-up show state of the drawing window (-iconic, -maximized;
    // the last one given counts, as with X toolkit programs).
    Qt::WindowState ShowState = Qt::WindowNoState;
    // -display NAME and -platform NAME as given, or empty.
    QByteArray Display;
    QByteArray Platform;
    // -platformpluginpath FOLDER as given, or empty.
    QByteArray PluginPath;
    // --pace SECONDS, or ROTATION_PACE: the time a "Draw" spreads its scan
    // over; 0 is no pacing.
    double Pace = 0;
    // --method NAME: the method every "Draw" rotates by; the program's own
    // scan unless it is given.
    rotation::TScanMethod Method = rotation::TScanMethod::Forward;
    // --step, or --pace on the command line: the "Scan" window, to pause,
    // step and stop the scan (not the variable: only what is asked for
    // here changes the windows).
    bool Step = false;
};

// The environment, name and value as the bytes the program was given
// (QProcessEnvironment decodes them, and a byte that is not UTF-8 comes out
// as another character, in messages and in the name of a display alike).
using TEnvironment = QHash<QByteArray, QByteArray>;
TEnvironment SystemEnvironment();

// Reads the arguments, the program's name first (as argv holds them, as
// bytes), and the environment variables the program takes (ROTATION_PACE)
// or checks for Qt (QT_SCALE_FACTOR).
TRotationCommandLine ParseRotationCommandLine(const QByteArrayList &arguments,
                                              const TEnvironment &environment = {});

// A value in a message, quoted from its bytes as rotation-render quotes it.
inline QString Quoted(const QByteArray &value)
{
    return QString::fromStdString(rotation::qt::Quoted(value));
}

// The text of --help, and the hint printed after a usage error.
QString CommandLineHelp();
QString CommandLineUsageHint();
