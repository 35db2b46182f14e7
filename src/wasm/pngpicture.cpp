#include "wasm/pngpicture.h"

#include "core/raster.h"

#include <array>
#include <vector>

namespace rotation {

namespace {

// A pixel as Qt's reader gives it: 8 or 16 bits a channel, red, green, blue
// and alpha (the largest value where the file has no alpha).
struct TSample {
    unsigned R, G, B, A;
};

// Qt's QRgba64::toArgb32: a 16-bit value to 8 bits, to the nearest (the
// value + 128, less its 257th part, over 256).
unsigned To8Bits(unsigned v)
{
    v += 0x80;
    return (v - (v >> 8)) >> 8;
}

// Qt's premultiplication, to the nearest, of a channel by its alpha; `bits`
// 8 or 16.
unsigned Premultiplied(unsigned v, unsigned a, int bits)
{
    const unsigned largest = (1u << bits) - 1;
    if (a == largest)
        return v;
    const unsigned long long t = static_cast<unsigned long long>(v) * a;
    return static_cast<unsigned>((t + (t >> bits) + (1ull << (bits - 1))) >> bits);
}

// The picture's byte for a channel of `s`, the pixel drawn over white as the
// renderer draws it (QPainter on 8 bits a channel: the source premultiplied,
// made 8 bits, then source-over: s + 255 - alpha). Opaque, it is the
// channel itself, made 8 bits.
void Put(const TSample &s, int bits, std::uint8_t *bgr)
{
    const auto eight = [bits](unsigned v) { return bits == 16 ? To8Bits(v) : v; };
    const unsigned rest = 255 - eight(s.A);
    bgr[0] = static_cast<std::uint8_t>(eight(Premultiplied(s.B, s.A, bits)) + rest);
    bgr[1] = static_cast<std::uint8_t>(eight(Premultiplied(s.G, s.A, bits)) + rest);
    bgr[2] = static_cast<std::uint8_t>(eight(Premultiplied(s.R, s.A, bits)) + rest);
}

int Channels(int colourType)
{
    switch (colourType) {
    case 0:
    case 3:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 0;
    }
}

bool ValidDepth(int colourType, int depth)
{
    switch (colourType) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

unsigned Big16(const std::uint8_t *p)
{
    return static_cast<unsigned>(p[0]) << 8 | p[1];
}

// Turns the file's samples into Qt's pixels, format by format, as Qt's
// reader sets libpng up: palettes become a colour table (an index past the
// palette is index 0); grey of 1, 2 or 4 bits, or of 8 with a transparent
// value, a table of i x 255 / (n - 1), the transparent value's entry
// transparent; 16 bits stay 16 bits; any other transparent value or colour
// (tRNS) becomes alpha 0. (Qt reads 16-bit RGB with a transparent colour
// into a format it does not fill; it is taken here as the file means it.)
class TPixels {
public:
    explicit TPixels(const TPngData &png) : png_(png)
    {
        const int type = png.ColourType;
        const bool trns = png.Transparency != nullptr;
        bits_ = png.BitDepth == 16 ? 16 : 8;
        if (type == 3 || (type == 0 && (png.BitDepth < 8 || (png.BitDepth == 8 && trns)))) {
            tabled_ = true;
            bits_ = 8;
            if (type == 3) {
                const int count = static_cast<int>(png.PaletteBytes / 3);
                // A 1-bit picture has a table of two, the second left
                // transparent black when the palette has one colour.
                size_ = png.BitDepth == 1 ? 2 : count;
                for (int i = 0; i < count && i < 256; ++i)
                    table_[i] = {png.Palette[3 * i], png.Palette[3 * i + 1], png.Palette[3 * i + 2],
                                 i < static_cast<int>(png.TransparencyBytes) ? png.Transparency[i] : 255u};
            } else {
                const int n = png.BitDepth == 1 ? 2 : png.BitDepth < 8 ? 1 << png.BitDepth : 256;
                size_ = n;
                for (int i = 0; i < n; ++i) {
                    const unsigned c =
                        png.BitDepth == 1 ? (i ? 255u : 0u) : static_cast<unsigned>(i * 255 / (n - 1));
                    table_[i] = {c, c, c, 255};
                }
                if (trns && png.TransparencyBytes >= 2) {
                    const unsigned g = Big16(png.Transparency);
                    if (g < static_cast<unsigned>(n))
                        table_[g] = {0, 0, 0, 0};
                }
            }
        } else if (trns && png.TransparencyBytes >= 2 * static_cast<std::size_t>(Channels(type))) {
            // libpng compares a sample of 8 bits with the low byte of the
            // 16-bit value the chunk gives.
            const unsigned mask = png.BitDepth == 16 ? 0xFFFF : 0xFF;
            for (int c = 0; c < Channels(type); ++c)
                key_[c] = Big16(png.Transparency + 2 * c) & mask;
            keyed_ = true;
        }
    }

    int Bits() const { return bits_; }

    // Pixel `x` of an undone row.
    TSample At(const std::uint8_t *row, std::size_t x) const
    {
        const int depth = png_.BitDepth;
        const int channels = Channels(png_.ColourType);
        const auto sample = [&](int c) -> unsigned {
            const std::size_t bit = (x * channels + c) * depth;
            if (depth == 16)
                return Big16(row + bit / 8);
            if (depth == 8)
                return row[bit / 8];
            return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
        };
        if (tabled_) {
            unsigned i = sample(0);
            if (static_cast<int>(i) >= size_ && png_.BitDepth != 1)
                i = 0;
            return table_[i];
        }
        const unsigned opaque = (1u << bits_) - 1;
        TSample s{};
        switch (png_.ColourType) {
        case 0:
            s = {sample(0), sample(0), sample(0), opaque};
            break;
        case 2:
            s = {sample(0), sample(1), sample(2), opaque};
            break;
        case 4:
            s = {sample(0), sample(0), sample(0), sample(1)};
            break;
        default:
            s = {sample(0), sample(1), sample(2), sample(3)};
            break;
        }
        if (keyed_) {
            const bool grey = png_.ColourType == 0;
            if (grey ? s.R == key_[0] : s.R == key_[0] && s.G == key_[1] && s.B == key_[2])
                s.A = 0;
        }
        return s;
    }

private:
    const TPngData &png_;
    int bits_ = 8;
    bool tabled_ = false;
    int size_ = 0;
    std::array<TSample, 256> table_{}; // transparent black past the palette
    bool keyed_ = false;
    std::array<unsigned, 3> key_{};
};

// PNG's filters undone on one row, in place; `previous` is the row above
// as undone (zeros above the first).
bool Unfilter(int filter, std::uint8_t *row, const std::uint8_t *previous, std::size_t bytes, std::size_t step)
{
    const auto paeth = [](int a, int b, int c) {
        const int p = a + b - c;
        const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    };
    for (std::size_t i = 0; i < bytes; ++i) {
        const int a = i >= step ? row[i - step] : 0;
        const int b = previous[i];
        const int c = i >= step ? previous[i - step] : 0;
        switch (filter) {
        case 0:
            break;
        case 1:
            row[i] = static_cast<std::uint8_t>(row[i] + a);
            break;
        case 2:
            row[i] = static_cast<std::uint8_t>(row[i] + b);
            break;
        case 3:
            row[i] = static_cast<std::uint8_t>(row[i] + ((a + b) >> 1));
            break;
        case 4:
            row[i] = static_cast<std::uint8_t>(row[i] + paeth(a, b, c));
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace

std::string ReadPngPicture(const TPngData &png, int left, int top, TRaster &picture)
{
    picture.Fill(255, 255, 255);
    if (png.Width <= 0 || png.Height <= 0 || !ValidDepth(png.ColourType, png.BitDepth) || png.Interlace < 0 ||
        png.Interlace > 1)
        return "libpng error: Invalid IHDR data";
    if (png.ColourType == 3 && (png.PaletteBytes == 0 || png.PaletteBytes % 3 != 0 || png.PaletteBytes > 3 * 256))
        return "libpng error: Missing PLTE before IDAT";
    const TPixels pixels(png);
    const std::size_t depth = static_cast<std::size_t>(Channels(png.ColourType)) * png.BitDepth;
    const std::size_t step = depth < 8 ? 1 : depth / 8; // bytes a pixel, for the filters
    // Adam7's passes: where each starts and how far apart its pixels are;
    // one pass of every pixel when not interlaced.
    struct TPass {
        int X, Y, Dx, Dy;
    };
    static constexpr TPass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    static constexpr TPass kWhole[] = {{0, 0, 1, 1}};
    const TPass *passes = png.Interlace ? kAdam7 : kWhole;
    const int passCount = png.Interlace ? 7 : 1;
    std::size_t at = 0;
    std::vector<std::uint8_t> row, previous;
    for (int p = 0; p < passCount; ++p) {
        const TPass &pass = passes[p];
        const std::size_t width = png.Width > pass.X ? (png.Width - pass.X + pass.Dx - 1) / pass.Dx : 0;
        const int height = png.Height > pass.Y ? (png.Height - pass.Y + pass.Dy - 1) / pass.Dy : 0;
        if (width == 0 || height == 0)
            continue;
        const std::size_t bytes = (width * depth + 7) / 8;
        previous.assign(bytes, 0);
        for (int j = 0; j < height; ++j) {
            if (png.RowBytes - at < bytes + 1) {
                picture.Fill(255, 255, 255);
                return "libpng error: Not enough image data";
            }
            const int filter = png.Rows[at];
            row.assign(png.Rows + at + 1, png.Rows + at + 1 + bytes);
            at += bytes + 1;
            if (!Unfilter(filter, row.data(), previous.data(), bytes, step)) {
                picture.Fill(255, 255, 255);
                return "libpng error: bad adaptive filter value";
            }
            const int y = top + pass.Y + j * pass.Dy;
            if (y >= 0 && y < picture.Height()) {
                std::uint8_t *out = picture.ScanLine(y);
                for (std::size_t i = 0; i < width; ++i) {
                    const long long x = left + pass.X + static_cast<long long>(i) * pass.Dx;
                    if (x >= 0 && x < picture.Width())
                        Put(pixels.At(row.data(), i), pixels.Bits(), out + 3 * x);
                }
            }
            row.swap(previous);
        }
    }
    return {};
}

} // namespace rotation
