#include "render/standardoutput.h"

#include "core/exitstatus.h"
#include "render/outputtarget.h"
#include "render/progress.h"

#include <cerrno>
#include <cstdio>
#include <stdio_ext.h>
#include <string>

namespace rotation::render {

namespace {

int firstError = 0; // the reason of the first write that failed, if known

} // namespace

void PutStandardOutput(std::string_view text)
{
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && firstError == 0)
        firstError = errno;
}

int CloseStandardOutput(int status)
{
    const bool failedEarlier = std::ferror(stdout) != 0;
    const bool pending = __fpending(stdout) != 0;
    errno = 0;
    const bool failed = std::fclose(stdout) != 0;
    const int error = failedEarlier && firstError != 0 ? firstError : (failed ? errno : 0);
    if (!failedEarlier && !(failed && (pending || error != EBADF)))
        return status;
    // An earlier failure's reason is gone: the word alone, as the GNU tools say it.
    Say(error != 0 ? "write error: " + SystemReason(error) : std::string("write error"));
    return kExitFailure;
}

} // namespace rotation::render
