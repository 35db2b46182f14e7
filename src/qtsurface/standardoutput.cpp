#include "qtsurface/standardoutput.h"

#include "core/exitstatus.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

namespace rotation::qt {

namespace {

int firstError = 0;        // the reason of the first write that failed, if known
bool outputClosed = false; // standard output was closed when the process started

} // namespace

void HoldClosedStandardStreams()
{
    // In order: the lowest free descriptor is the one opened.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int held = open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd)
            close(held);
        if (fd == STDOUT_FILENO)
            outputClosed = true;
    }
}

void TakeBrokenPipesAsWriteErrors()
{
    std::signal(SIGPIPE, SIG_IGN);
}

void PutStandardOutput(std::string_view text)
{
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && firstError == 0)
        firstError = errno;
}

int CloseStandardOutput(int status, const char *program)
{
    const bool failedEarlier = std::ferror(stdout) != 0;
    const bool pending = __fpending(stdout) != 0;
    errno = 0;
    const bool failed = std::fclose(stdout) != 0;
    const int error = failedEarlier && firstError != 0 ? firstError : (failed ? errno : 0);
    if (!failedEarlier && !(failed && (pending || error != EBADF)))
        return status;
    // An earlier failure's reason is gone: the word alone, as the GNU tools say it.
    if (outputClosed)
        std::fprintf(stderr, "%s: standard output is closed\n", program);
    else if (error != 0)
        std::fprintf(stderr, "%s: write error: %s\n", program, std::strerror(error));
    else
        std::fprintf(stderr, "%s: write error\n", program);
    return kExitFailure;
}

} // namespace rotation::qt
