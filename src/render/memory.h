// rotation-render's memory: what a run takes, and room made sure of before
// the libraries that need it run. The libraries below us do not all check
// their allocations (fontconfig reading its configuration crashes when malloc
// fails), so their room is made sure of before they run, and the work's room
// with the pictures.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rotation::render {

struct TRenderOptions;

inline constexpr std::size_t kStartRoom = 32u << 20; // fontconfig, Qt's fonts, the text
inline constexpr std::size_t kWorkRoom = 32u << 20;  // painting, the encoders, the frames

// Whether `bytes` more could be had now, under the address-space or commit
// limit: mapped (as memory that may be written) and given back at once.
bool HasRoom(std::size_t bytes);

// Each thread's own malloc arena would reserve 64 MB of address space: the
// one painting thread shares the main one.
void UseOneMallocArena();

// Several runs one after the other (--compare) allocate the same blocks
// again and again: blocks of up to kReusedBlock are kept by malloc when
// freed, for the next run, instead of being given back to the system and
// faulted in anew (rotation-render -a 60 --compare: 13 000 page faults
// without, 5 400 with; 140 -> 118 ms).
inline constexpr int kReusedBlock = 32 << 20;
void KeepFreedBlocks();

// What the work takes after the scan besides what the renderer holds from
// the start: --generations the generation of every pixel, 4 bytes a pixel,
// beside the history it is made from.
std::uint64_t AfterScanBytes(const TRenderOptions &options);

// About the memory that a run with `options` takes, the animation of an -o
// FILE.gif (`animated`) included.
std::uint64_t MemoryNeeded(const TRenderOptions &options, bool animated);

} // namespace rotation::render
