#include "render/offscreenqt.h"

#include "core/exitstatus.h"
#include "qtsurface/unscaledpixels.h"
#include "render/memory.h"
#include "render/paintingthread.h"
#include "render/progress.h"
#include "render/qtmessages.h"

#include <QByteArray>

#include <cstdio>
#include <unistd.h>

namespace rotation::render {

namespace {

// The environment of Qt's offscreen platform, and the room it needs to
// start. Returns false when that room cannot be had.
bool PrepareQt()
{
    // No window is ever shown, so no display is needed or even opened,
    // whatever the environment names: Qt's offscreen platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    rotation::qt::UseUnscaledPixels();
    // No event loop runs here. Qt's own event dispatcher instead of GLib's,
    // whose failed allocation (a thread's dispatcher under a memory limit)
    // recurses in its own logging until the stack overflows.
    qputenv("QT_NO_GLIB", "1");
    // Qt 6.8 hands large fills to a thread pool of its own for the GUI
    // instead of the global pool, whose one thread KeepOnePaintingThread()
    // starts, and where no thread can be started it waits for one forever.
    // Without that pool it fills on the calling thread. (Qt 6.4 has none.)
    qputenv("QT_NO_GUI_THREADPOOL", "1");
    InstallQtMessageHandler();
    // Qt, fontconfig and the painting thread get their room before they
    // start: not all of them survive an allocation that fails.
    UseOneMallocArena();
    return HasRoom(kStartRoom);
}

} // namespace

bool TOffscreenQt::Start(char *program)
{
    if (!PrepareQt()) {
        Say("not enough memory to start");
        return false;
    }
    argv_[0] = program;
    SetStartingQt(true);
    application_.emplace(argc_, argv_);
    SetStartingQt(false);
    if (!KeepOnePaintingThread()) {
        // Nothing is written yet; Qt's own ending would wait for the thread
        // that never started.
        Say("not enough memory to start");
        std::fflush(stderr);
        _exit(kExitFailure);
    }
    return true;
}

} // namespace rotation::render
