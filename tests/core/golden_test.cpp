// The whole command on a fixed picture, for a dozen angles, against digests
// of the finished picture recorded on the x87 back end. Every back end on
// every processor must give these very bytes: the angle text, the conversion
// to radians, the sine and cosine, the mapping and the scan all take part.
#include "core/command.h"
#include "exact.h"
#include "fakehost.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

using namespace rotation;

namespace {

using rotation::testing::operator<<;

// FNV-1a, 64 bits, over the raster's bytes (padding included).
std::uint64_t Digest(const TRaster &r)
{
    std::uint64_t h = 0xCBF29CE484222325;
    for (std::size_t i = 0; i < r.SizeInBytes(); ++i) {
        h ^= r.Bits()[i];
        h *= 0x100000001B3;
    }
    return h;
}

struct GoldenCase {
    const char *name;
    const char *entry;
    std::uint64_t digest;
};

class Golden : public ::testing::TestWithParam<GoldenCase> {};

// Ink of many colours scattered over the whole picture, so that every angle
// leaves its own picture: from the raw words of the Mersenne twister, whose
// sequence the standard fixes, and not from a distribution, which it leaves
// to the library.
void Scatter(TDrawingSurface &s)
{
    std::mt19937 rng(20261216);
    for (int y = 0; y < s.ImageHeight(); ++y)
        for (int x = 0; x < s.ImageWidth(); ++x) {
            const auto w = static_cast<std::uint32_t>(rng());
            if (w % 29 == 0)
                s.PutPixelRGB(TPoint{x, y}, static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w >> 16),
                              static_cast<std::uint8_t>(w >> 24));
        }
}

// The program's 500 x 500 picture with the stand-in host's block text, so
// that no font takes part, and ink scattered over it while messages are let
// through.
TEST_P(Golden, PictureAfterTheCommand)
{
    TDrawingSurface s;
    s.SetDrawingSize(500, 500);
    s.Canvas.Font = StartupTextFont();
    rotation::testing::FakeHost host(s);
    host.onDrain = [&s] { Scatter(s); };
    RunRotation(s, GetParam().entry, host);
    char got[32];
    std::snprintf(got, sizeof got, "0x%016llX", static_cast<unsigned long long>(Digest(s.Bitmap)));
    char want[32];
    std::snprintf(want, sizeof want, "0x%016llX", static_cast<unsigned long long>(GetParam().digest));
    EXPECT_STREQ(got, want) << "entry " << GetParam().entry;
}

INSTANTIATE_TEST_SUITE_P(Table, Golden,
                         ::testing::Values(GoldenCase{"Sixty", "60", 0x29F6A3D0B5CE8711},
                                           GoldenCase{"MinusTenFan", "-10", 0x6E846F7B49ACC406},
                                           GoldenCase{"Zero", "0", 0x66AA9ABE2D3C92D1},
                                           GoldenCase{"MinusSixty", "-60", 0x4506834BBBEDA27C},
                                           GoldenCase{"OddAngle", "137.5", 0x837E40A8D3E1BAE6},
                                           GoldenCase{"TwoToThe63Radians", "1e21", 0x369327B1FF054130},
                                           GoldenCase{"LongFraction", "33.333333333333333333", 0x9FAD46D9592ED903},
                                           GoldenCase{"LongNegativeFraction", "-123.456789012345678901",
                                                      0xFBAAB14910AC4E81},
                                           GoldenCase{"TenthNotExact", "0.1", 0xE3472DC01173AED2},
                                           GoldenCase{"ManyNines", "29.999999999999999999", 0x3E4AEA62F3786738},
                                           GoldenCase{"ManyTurns", "12345.6789", 0x821D45B9CE53CAC1},
                                           // where the C library's sine is not correctly rounded
                                           GoldenCase{"LibrarySineDiffers", "-18001", 0x94B3D67AF87C71A5},
                                           GoldenCase{"JustBelowTwoToThe63Radians", "5e20", 0xDF238429891C26A2}),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
