// The mode of a file that rotation-render writes.
#pragma once

#include <QByteArray>

#include <sys/types.h>

namespace rotation::render {

// Reads the process's file mode mask once, at the start, before any thread
// could change it (reading it means setting it for a moment).
void RememberUmask();

// The mode for a file written to `path`: a replaced file keeps its mode,
// less the set-user-ID and set-group-ID bits (a picture is no program to
// run with another's rights); a new one gets 0666 under the umask.
mode_t FileModeFor(const QByteArray &path);

} // namespace rotation::render
