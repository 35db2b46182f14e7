#include "render/stoppingsignals.h"

#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace rotation::render {

namespace {

// The temporary files open now, for a signal handler to remove: fixed slots
// of plain characters, as nothing else is safe there.
constexpr int kSlots = 8;
struct TSlot {
    std::atomic<bool> Used{false};
    char Path[PATH_MAX] = {};
};
std::array<TSlot, kSlots> gSlots;

// The signals that end the process and must leave no temporary file behind.
constexpr std::array<int, 4> kStoppingSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

std::atomic<bool> gHolding{false};
std::atomic<int> gPending{0};

void EndBySignal(int signal)
{
    RemoveTemporaryFilesNow();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void Stopping(int signal)
{
    // Noted before the hold is looked at: a hold that ends in between
    // finds the note, so the signal is never lost.
    gPending.store(signal);
    if (!gHolding.load())
        EndBySignal(signal);
}

} // namespace

void SetUpSignals()
{
    for (int s : kStoppingSignals)
        if (std::signal(s, Stopping) == SIG_IGN)
            std::signal(s, SIG_IGN); // INT for a job in the background of a script
    std::signal(SIGXFSZ, SIG_IGN);
}

bool HoldingSignals(const std::function<bool()> &steps)
{
    gHolding.store(true);
    const bool done = steps();
    gHolding.store(false);
    if (const int signal = gPending.exchange(0))
        EndBySignal(signal);
    return done;
}

int ListTemporaryFile(const QByteArray &path)
{
    if (path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        TSlot &s = gSlots[static_cast<std::size_t>(i)];
        if (!s.Used.load()) {
            std::memcpy(s.Path, path.constData(), static_cast<std::size_t>(path.size()) + 1);
            s.Used.store(true);
            return i;
        }
    }
    return -1;
}

void UnlistTemporaryFile(int place)
{
    if (place >= 0)
        gSlots[static_cast<std::size_t>(place)].Used.store(false);
}

void RemoveTemporaryFilesNow()
{
    for (TSlot &s : gSlots)
        if (s.Used.load())
            unlink(s.Path);
}

} // namespace rotation::render
