// What Qt says while rotation-render runs.
//
// Qt's own chatter (a missing runtime folder and the like) would mix with
// the renderer's messages; only warnings about the work itself get through.
// A fatal error (a platform plugin that cannot start, memory that Qt could
// not get) ends the process with one line and status 1 instead of an abort,
// and leaves no temporary file.
#pragma once

namespace rotation::render {

void InstallQtMessageHandler();

// While Qt starts, its complaints (a plugin it could not map) matter only if
// the start fails, and then the last one is said with it.
void SetStartingQt(bool starting);

// Whether Qt said that it could not start a thread.
bool QtThreadFailed();

} // namespace rotation::render
