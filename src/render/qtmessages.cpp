#include "render/qtmessages.h"

#include "core/exitstatus.h"
#include "qtsurface/qtchatter.h"
#include "render/progress.h"
#include "render/rendercommandline.h"
#include "render/stoppingsignals.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <unistd.h>

namespace rotation::render {

namespace {

QString gLastQtWarning;
bool gStartingQt = false;
bool gThreadFailed = false; // Qt could not start a thread

void QtMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        RemoveTemporaryFilesNow();
        Progress().Clear();
        if (gStartingQt)
            std::fprintf(stderr, "%s: cannot start Qt's offscreen platform%s%s\n", kRenderName,
                         gLastQtWarning.isEmpty() ? "" : ": ", qPrintable(gLastQtWarning));
        else
            std::fprintf(stderr, "%s: %s\n", kRenderName, qPrintable(message.section(QLatin1Char('\n'), 0, 0)));
        std::fflush(stderr);
        _exit(kExitFailure);
    }
    if (message.startsWith(QLatin1String("QThread::start:"))) {
        gThreadFailed = true; // said as "not enough memory to start"
        return;
    }
    if (type == QtDebugMsg || type == QtInfoMsg || qt::IsQtChatter(message))
        return;
    gLastQtWarning = message;
    if (!gStartingQt)
        Say(message.toStdString());
}

} // namespace

void InstallQtMessageHandler()
{
    qInstallMessageHandler(QtMessages);
}

void SetStartingQt(bool starting)
{
    gStartingQt = starting;
}

bool QtThreadFailed()
{
    return gThreadFailed;
}

} // namespace rotation::render
