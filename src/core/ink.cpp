#include "core/ink.h"

#include "core/command.h"

namespace rotation {

std::int32_t CoverageLevel(Extended coverage)
{
    // The product is exact (a power of two); the rounding is the one of the
    // level.
    const std::int32_t level = RoundToInt32(Mul(coverage, Extended(kCoverageLevels)));
    if (level < 0)
        return 0;
    return level > kCoverageLevels ? kCoverageLevels : level;
}

namespace {

// n / 2^16 rounded to nearest, ties to even, for any int32 n: the floor and
// the remainder from the division of the non-negative n + 2^31 / 2^16 * 2^16.
int RoundedShare(std::int32_t n)
{
    constexpr std::int64_t kBias = std::int64_t(1) << 31; // a multiple of 2^16
    const std::int64_t shifted = std::int64_t(n) + kBias;
    std::int64_t q = shifted / kCoverageLevels;
    const std::int64_t r = shifted % kCoverageLevels;
    if (r > kCoverageLevels / 2 || (r == kCoverageLevels / 2 && (q & 1) != 0))
        ++q;
    return static_cast<int>(q - kBias / kCoverageLevels);
}

std::uint8_t BlendChannel(std::uint8_t v, std::uint8_t t, std::int32_t level)
{
    return static_cast<std::uint8_t>(v + RoundedShare(level * (int(t) - int(v))));
}

} // namespace

void BlendDarkRed(const std::uint8_t *under, std::int32_t level, std::uint8_t *out)
{
    const std::uint8_t b = under[0];
    const std::uint8_t g = under[1];
    const std::uint8_t r = under[2];
    out[0] = BlendChannel(b, kPlotBlue, level);
    out[1] = BlendChannel(g, kPlotGreen, level);
    out[2] = BlendChannel(r, kPlotRed, level);
}

} // namespace rotation
