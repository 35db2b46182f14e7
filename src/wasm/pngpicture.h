// A PNG of the user's own, read as rotation-render --from reads one (Qt's
// PNG reader, then the picture drawn over white): every bit depth and
// colour type, a 16-bit sample rounded to 8 bits, a transparent pixel drawn
// over white with Qt's rounding. The page's browser takes the file apart
// and inflates its pixels (PngData); the samples are read here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rotation {

class TRaster;

// What the file's chunks hold: IHDR's fields, PLTE's and tRNS's bytes (none:
// null and 0), and the pixels' rows as IDAT inflates them (a filter byte,
// then the row, pass by pass when interlaced).
struct TPngData {
    int Width = 0;
    int Height = 0;
    int BitDepth = 0;
    int ColourType = 0;
    int Interlace = 0;
    const std::uint8_t *Palette = nullptr;
    std::size_t PaletteBytes = 0;
    const std::uint8_t *Transparency = nullptr;
    std::size_t TransparencyBytes = 0;
    const std::uint8_t *Rows = nullptr;
    std::size_t RowBytes = 0;
};

// Reads `png` into `picture` (already of its size): placed with its top-left
// corner at (left, top), cut where it does not fit, white around it. Returns
// an empty string, or why the file cannot be read (libpng's words where it
// has any), the picture then left white.
std::string ReadPngPicture(const TPngData &png, int left, int top, TRaster &picture);

} // namespace rotation
