// How much ink a pixel holds, and the blend that paints a share of dark red
// over a pixel: what the area methods (bilinear, exact) weigh and paint with.
//
// The ink of a pixel is its darkest channel's distance from white,
// (255 - min(R, G, B)) / 255. It is 0 exactly for white, the one colour the
// program's scan leaves alone (IsWhitePixel), and 1 for black and for any
// pure colour, the dark red of the copy among them, so that a copy of a copy
// weighs as much as the text it came from. The mean of the channels would
// give the copy's dark red only 0.74 and pure red 0.67, making the weight
// of a pixel depend on its hue.
#pragma once

#include "core/fpu.h"

#include <cstdint>

namespace rotation {

// The ink of the pixel whose three bytes (blue, green, red) start at `bgr`,
// in 255ths: 255 - the smallest of the three. The ink as a share is this
// divided by 255, which the callers do once, at the end of their sums.
inline int InkOf(const std::uint8_t *bgr)
{
    std::uint8_t m = bgr[0] < bgr[1] ? bgr[0] : bgr[1];
    if (bgr[2] < m)
        m = bgr[2];
    return 255 - m;
}

// A coverage in [0, 1] is painted as one of kCoverageLevels + 1 levels,
// level / kCoverageLevels: the coverage times 2^16, rounded to nearest with
// ties to even, then held to 0 .. 2^16 (a sum of rounded areas can come out
// a hair above 1 or below 0). 2^16 levels are finer than the 255 steps of a
// channel, so that no two coverages a channel step apart share a level;
// and a power of two, so that a coverage of the form n / (255 * 2^k) with
// k <= 16 (an ink share times the areas of a grid moved by a dyadic
// offset) is never a tie: two methods that agree on such a coverage to a
// few ulps agree on its level.
inline constexpr std::int32_t kCoverageLevels = 65536;
std::int32_t CoverageLevel(Extended coverage);

// The pixel at `under` (blue, green, red) with dark red (200, 0, 0) laid
// over it by `level` / kCoverageLevels, written to `out`: each channel is
// v + level * (t - v) / 2^16 for the channel's v and the red's t, worked out
// exactly in integers and rounded once, to nearest with ties to even. Level
// 0 gives the pixel, kCoverageLevels the dark red. `out` may be `under`.
void BlendDarkRed(const std::uint8_t *under, std::int32_t level, std::uint8_t *out);

} // namespace rotation
