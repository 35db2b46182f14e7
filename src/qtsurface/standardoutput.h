// Standard output, written and checked at its end, for both programs.
#pragma once

#include <string_view>

namespace rotation::qt {

// A standard stream that the caller closed (`>&-`) leaves its descriptor
// free, and the next file opened takes it (Qt's eventfd, a picture being
// written, the X connection): what is written to the stream would go into
// that. Called first thing, this holds each closed one of 0, 1 and 2 with
// /dev/null opened for reading only, where a write fails as on the closed
// descriptor, and remembers that standard output was closed, for
// CloseStandardOutput to say so.
void HoldClosedStandardStreams();

// A reader that goes away (`rotation-render --stats -o a.png | true`) ends
// a process writing to it with SIGPIPE, silently, status 141. With the
// signal ignored the write fails with EPIPE instead, and
// CloseStandardOutput says so. Signals ignored are inherited by programs
// started from here: this is for a process that starts none.
void TakeBrokenPipesAsWriteErrors();

// Writes to standard output; a write that fails keeps its reason for
// CloseStandardOutput to say (a long text is written out before the end,
// when the stream's reason would be long gone).
void PutStandardOutput(std::string_view text);

// Checks and closes standard output, as the GNU tools do at their end: the
// --stats lines, --help or --version on a full disk, on /dev/full or into a
// pipe nobody reads were not written, and that is an error too, said on
// standard error as "PROGRAM: write error: REASON", or "PROGRAM: standard
// output is closed" when the caller closed it. Returns `status`, or 1 after
// such an error. (Nothing pending and no stream at all, EBADF, is no error:
// standard output closed by the caller and never written.)
int CloseStandardOutput(int status, const char *program);

} // namespace rotation::qt
