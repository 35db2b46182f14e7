/*
 * Connects the system's huge page setting to the raster storage: one read of the setting decides
 * whether a callback is installed that advises the kernel on large blocks.
 */
#include "render/hugepages.h"

#include "core/raster.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace rotation::render {

namespace {

// The whole pages of the storage; the system rounds nothing itself.
void AskHugePages(void *storage, std::size_t bytes)
{
    if (bytes < kHugePageBytes)
        return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(storage);
    // Start rounds up and end down, since madvise needs an aligned start and neighbouring memory
    // stays out: with 4096-byte pages, 3000000 bytes at 5000 give 8192 to 3002368.
    const std::uintptr_t first = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + bytes) / page * page;
    if (end > first) // advice: a refusal changes nothing
        madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
}

} // namespace

bool HugePagesOffered(std::string_view setting)
{
    // The brackets must be matched too, as the unselected words are also listed.
    return setting.find("[always]") != std::string_view::npos ||
           setting.find("[madvise]") != std::string_view::npos;
}

void AskHugePagesForLargePictures()
{
    std::ifstream file(kTransparentHugePages);
    std::string setting;
    // Without a readable file getline fails and no callback is installed.
    if (std::getline(file, setting) && HugePagesOffered(setting))
        SetRasterStorageAdvice(AskHugePages);
}

} // namespace rotation::render
