// Sizes of memory and files in messages.
#pragma once

#include <cstdint>
#include <string>

namespace rotation::render {

// In decimal units: "57 MB", "1.3 GB"; whole megabytes and kilobytes,
// gigabytes to a tenth.
std::string DataSize(std::uint64_t bytes);

} // namespace rotation::render
