// Huge pages for the large pictures: with 4 kB pages the first write into a
// picture of 48 MB takes some 12 000 page faults, more time than the scan
// over it. Where the system hands out transparent huge pages to memory that
// asks for them, the renderer asks for its pictures; where it does not, it
// asks nothing. Only advice: a picture is the same either way, and so is
// what the renderer reckons it needs before it starts.
#pragma once

#include <cstddef>
#include <string_view>

namespace rotation::render {

// The file where Linux says which memory gets transparent huge pages.
inline constexpr char kTransparentHugePages[] = "/sys/kernel/mm/transparent_hugepage/enabled";

// Below this a picture is left to the small pages: one huge page.
inline constexpr std::size_t kHugePageBytes = 2u << 20;

// Whether that file's text ("always [madvise] never", the bracketed word the
// setting) gives huge pages to memory that asks: "always" or "madvise".
bool HugePagesOffered(std::string_view setting);

// Reads the setting and, where huge pages are offered, has every raster of
// kHugePageBytes or more from now on asked for them (madvise).
void AskHugePagesForLargePictures();

} // namespace rotation::render
