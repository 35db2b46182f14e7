// One run of rotation-render on a command line that was read without fault:
// the outputs checked, Qt started, the command run with its frames and its
// animation, the files written, the counts printed.
#pragma once

namespace rotation::render {

struct TRenderCommandLine;

// Returns the exit status; every failure is said on standard error.
int Render(const TRenderCommandLine &args, char *program);

} // namespace rotation::render
