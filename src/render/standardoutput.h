// The end of standard output, checked.
#pragma once

namespace rotation::render {

// Checks and closes standard output, as the GNU tools do at their end: the
// --stats lines or --help on a full disk, or on /dev/full, were not written,
// and that is an error too, said on standard error. Returns `status`, or 1
// after such an error. (Nothing pending and no stream at all, EBADF, is no
// error: standard output closed by the caller and never written.)
int CloseStandardOutput(int status);

} // namespace rotation::render
