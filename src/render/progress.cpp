#include "render/progress.h"

#include "core/exitstatus.h"
#include "render/rendercommandline.h"

#include <cstdio>
#include <unistd.h>

namespace rotation::render {

void TProgress::Start(bool slow)
{
    terminal_ = isatty(STDERR_FILENO) == 1;
    start_ = Clock::now();
    slow_ = slow;
}

void TProgress::Show(const std::string &text, bool step)
{
    if (!terminal_)
        return;
    const auto now = Clock::now();
    if (!slow_ && now - start_ < std::chrono::seconds(1))
        return;
    if (shown_ && !step && now - last_ < std::chrono::milliseconds(100))
        return;
    Clear();
    std::fprintf(stderr, "%s", text.c_str());
    std::fflush(stderr);
    width_ = text.size();
    shown_ = true;
    last_ = now;
}

void TProgress::Clear()
{
    if (width_ == 0)
        return;
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
    std::fflush(stderr);
    width_ = 0;
}

TProgress &Progress()
{
    static TProgress progress;
    return progress;
}

void Say(const std::string &message)
{
    Progress().Clear();
    std::fprintf(stderr, "%s: %s\n", kRenderName, message.c_str());
}

int SayUsageError(const std::string &message)
{
    Say(message);
    std::fprintf(stderr, "%s\n", UsageHint().c_str());
    return kExitUsage;
}

} // namespace rotation::render
