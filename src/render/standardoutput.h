// The end of standard output, checked.
#pragma once

#include <string_view>

namespace rotation::render {

// Writes to standard output; a write that fails keeps its reason for
// CloseStandardOutput to say (a long text is written out before the end,
// when the stream's reason would be long gone).
void PutStandardOutput(std::string_view text);

// Checks and closes standard output, as the GNU tools do at their end: the
// --stats lines or --help on a full disk, or on /dev/full, were not written,
// and that is an error too, said on standard error. Returns `status`, or 1
// after such an error. (Nothing pending and no stream at all, EBADF, is no
// error: standard output closed by the caller and never written.)
int CloseStandardOutput(int status);

} // namespace rotation::render
