#include "render/memory.h"

#include "render/renderer.h"

#include <malloc.h>
#include <sys/mman.h>

namespace rotation::render {

namespace {

// What the program takes besides its pictures: --size 1 peaks at 22.5 MB
// (/usr/bin/time -v, Qt and the fonts), and the room for the work.
constexpr std::uint64_t kProgramBytes = 25'000'000 + kWorkRoom;

} // namespace

bool HasRoom(std::size_t bytes)
{
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    munmap(p, bytes);
    return true;
}

void UseOneMallocArena()
{
    mallopt(M_ARENA_MAX, 1);
}

void KeepFreedBlocks()
{
    mallopt(M_MMAP_THRESHOLD, kReusedBlock);
    mallopt(M_TRIM_THRESHOLD, 8 * kReusedBlock);
}

std::uint64_t AfterScanBytes(const TRenderOptions &options)
{
    const std::uint64_t size = static_cast<std::uint64_t>(options.Size);
    // A picture written at --scale K is made K x K times as large, one at a
    // time.
    const std::uint64_t big = static_cast<std::uint64_t>(options.Size) * std::uint64_t(options.Scale);
    const std::uint64_t magnified = options.Scale > 1 ? std::uint64_t(TRaster::StrideFor(int(big))) * big : 0;
    return (options.Generations ? 4 * size * size : 0) + magnified;
}

std::uint64_t MemoryNeeded(const TRenderOptions &options, bool animated)
{
    const std::uint64_t size = static_cast<std::uint64_t>(options.Size);
    // The animation keeps what it shows so far, 3 bytes a pixel.
    return options.PictureBytes() + (animated ? 3 * size * size : 0) + AfterScanBytes(options) + kProgramBytes;
}

} // namespace rotation::render
