// Sizes of memory and files in messages.
#pragma once

#include <cstdint>
#include <string>

namespace rotation::render {

// In decimal units, as Qt writes them in the C locale: "70 kB", "57 MB",
// "1.3 GB"; whole kilobytes and megabytes, gigabytes to a tenth.
std::string DataSize(std::uint64_t bytes);

} // namespace rotation::render
