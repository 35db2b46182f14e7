#include "render/datasize.h"

#include <cstdio>

namespace rotation::render {

std::string DataSize(std::uint64_t n)
{
    char text[32];
    const double v = static_cast<double>(n);
    if (n >= 1000ull * 1000 * 1000)
        std::snprintf(text, sizeof text, "%.1f GB", v / 1e9);
    else if (n >= 1000ull * 1000)
        std::snprintf(text, sizeof text, "%.0f MB", v / 1e6);
    else
        std::snprintf(text, sizeof text, "%.0f kB", v / 1e3);
    return text;
}

} // namespace rotation::render
