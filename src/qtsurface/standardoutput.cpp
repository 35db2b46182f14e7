#include "qtsurface/standardoutput.h"

#include "core/exitstatus.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdio_ext.h>

namespace rotation::qt {

void TakeBrokenPipesAsWriteErrors()
{
    std::signal(SIGPIPE, SIG_IGN);
}

int CloseStandardOutput(int status, const char *program)
{
    const bool failedEarlier = std::ferror(stdout) != 0;
    const bool pending = __fpending(stdout) != 0;
    errno = 0;
    const bool failed = std::fclose(stdout) != 0;
    const int error = failed ? errno : 0;
    if (!failedEarlier && !(failed && (pending || error != EBADF)))
        return status;
    // An earlier failure's reason is gone: the word alone, as the GNU tools say it.
    if (error != 0)
        std::fprintf(stderr, "%s: write error: %s\n", program, std::strerror(error));
    else
        std::fprintf(stderr, "%s: write error\n", program);
    return kExitFailure;
}

} // namespace rotation::qt
