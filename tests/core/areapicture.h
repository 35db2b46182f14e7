// Pictures for the tests of the area methods (bilinear, exact): the
// command's picture of any size prepared up to its scan, with ink of many
// shades scattered over it, and the plain views of its bytes.
#pragma once

#include "core/command.h"
#include "core/ink.h"
#include "fakehost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace rotation::testing {

// FNV-1a, 64 bits, over the raster's bytes (padding included).
inline std::uint64_t RasterDigest(const TRaster &r)
{
    std::uint64_t h = 0xCBF29CE484222325;
    for (std::size_t i = 0; i < r.SizeInBytes(); ++i) {
        h ^= r.Bits()[i];
        h *= 0x100000001B3;
    }
    return h;
}

inline std::string DigestText(std::uint64_t d)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(d));
    return text;
}

// Ink of many shades on one pixel in `every`, from the raw words of the
// Mersenne twister (whose sequence the standard fixes).
inline void ScatterInk(TDrawingSurface &s, unsigned every, std::uint32_t seed = 20261216)
{
    std::mt19937 rng(seed);
    for (int y = 0; y < s.ImageHeight(); ++y)
        for (int x = 0; x < s.ImageWidth(); ++x) {
            const auto w = static_cast<std::uint32_t>(rng());
            if (w % every == 0)
                s.PutPixelRGB(TPoint{x, y}, static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w >> 16),
                              static_cast<std::uint8_t>(w >> 24));
        }
}

// A W x H surface through the command up to its scan for `entry`: the
// world window, the stand-in host's block text, ink scattered one pixel in
// `every` while messages are let through. Returns the matrix of `method`
// (the negated angle for the inverse mappings).
inline TMatrix3 PrepareAreaPicture(TDrawingSurface &s, int W, int H, const std::string &entry, unsigned every,
                                   TScanMethod method)
{
    s.SetDrawingSize(W, H);
    s.Canvas.Font = StartupTextFont();
    FakeHost host(s);
    host.onDrain = [&s, every] { ScatterInk(s, every); };
    return PrepareRotation(s, entry, host, method);
}

inline const std::uint8_t *PixelAt(const TRaster &r, int x, int y)
{
    return r.ScanLine(y) + 3 * static_cast<std::ptrdiff_t>(x);
}

// Whether pixel (x, y) of `after` is `before`'s laid over by `level`, or
// untouched for level 0.
inline ::testing::AssertionResult BlendedBy(const TRaster &after, const TRaster &before, int x, int y,
                                            std::int32_t level)
{
    std::uint8_t want[3];
    BlendDarkRed(PixelAt(before, x, y), level, want);
    const std::uint8_t *got = PixelAt(after, x, y);
    if (got[0] == want[0] && got[1] == want[1] && got[2] == want[2])
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel " << x << "," << y << " level " << level << ": got bgr " << int(got[0]) << "," << int(got[1])
           << "," << int(got[2]) << " want " << int(want[0]) << "," << int(want[1]) << "," << int(want[2]);
}

} // namespace rotation::testing
