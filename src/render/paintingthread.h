// The one thread that Qt's painting may use.
//
// Qt's raster engine hands large fills (the text, at large sizes) to the
// global thread pool and waits for them. Where no thread can be started (an
// address space or commit limit) that wait never ends: Qt 6.4 keeps the task
// as running. So the pool gets one thread, started before the pictures take
// their memory, and kept for the whole run.
// (Qt 6.8 has a pool of its own for these fills, which offscreenqt.cpp
// turns off.)
#pragma once

namespace rotation::render {

// Starts the pool's thread and waits until it runs. Returns false when it
// cannot be started: Qt says so at once ("QThread::start: Thread creation
// error"), or it has not run after ten seconds. Needs the handler of
// qtmessages.h.
bool KeepOnePaintingThread();

} // namespace rotation::render
