// How rotation-render ends on a signal: the signals that stop a process
// (INT, TERM, HUP, QUIT) remove the temporary files it has open first, so
// that nothing half-written is left behind, and they can be held for the
// few steps that must not be cut in two.
#pragma once

#include <QByteArray>

#include <functional>

namespace rotation::render {

// From the start of the program, before any thread: INT, TERM, HUP and QUIT
// remove the listed temporary files before they end the process (a signal
// ignored from the start stays ignored). SIGXFSZ is ignored, so that a file
// size limit (ulimit -f) fails the write with EFBIG, "File too large",
// instead of ending the process there.
void SetUpSignals();

// Runs `steps` with the stopping signals held, and returns what they
// return: a stopping signal that comes meanwhile is only noted, and takes
// effect when they are over. (Not sigprocmask: that holds a signal for the
// calling thread alone, and the process's other thread, Qt's painting
// thread, would take it instead.) Holds do not nest.
bool HoldingSignals(const std::function<bool()> &steps);

// The temporary files a stopping signal removes. A file is listed from its
// making (with the signals held, so that none comes in between) to its
// rename or removal. Returns the file's place in the list, or -1 when the
// list is full or the path too long for it.
int ListTemporaryFile(const QByteArray &path);
// Takes it off the list again; -1 does nothing.
void UnlistTemporaryFile(int place);

// Removes every listed file now; safe in a signal handler.
void RemoveTemporaryFilesNow();

} // namespace rotation::render
