// The picture: a 24-bit raster, three bytes a pixel in the order blue, green,
// red, each row padded to a multiple of 4 bytes, row 0 at the top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace rotation {

// Told of the storage of every raster as it is made, before anything is
// written into it: `bytes` from `storage` on. The renderer asks the system
// for huge pages there (for a large picture the first touch of its pages
// costs more than the scan); the core itself does nothing with it. Set once
// at the start, before any raster is made; none at first.
using TRasterStorageAdvice = void (*)(void *storage, std::size_t bytes);
void SetRasterStorageAdvice(TRasterStorageAdvice advice);

inline constexpr const char *kScanLineMessage = "Scan line index out of range";

// Raised by the row access for a row outside the picture.
class EInvalidGraphicOperation : public std::runtime_error {
public:
    explicit EInvalidGraphicOperation(const char *message) : std::runtime_error(message) {}
};

// Whether the pixel whose three bytes start at `bgr` is white, 255 in each:
// the scan rotates every pixel that is not.
inline bool IsWhitePixel(const std::uint8_t *bgr)
{
    return (bgr[0] & bgr[1] & bgr[2]) == 0xFF;
}

class TRaster {
public:
    TRaster() = default;
    // A copy's storage is new, and told of as any other (a copy into a
    // raster of the same size uses the storage it has).
    TRaster(const TRaster &other);
    TRaster &operator=(const TRaster &other);
    TRaster(TRaster &&) noexcept = default;
    TRaster &operator=(TRaster &&) noexcept = default;

    // Zero or negative sizes give an empty raster. The new pixels are white,
    // which nothing relies on.
    void SetSize(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int BytesPerLine() const { return stride_; }

    // The first byte of a row; any other row index than 0 .. Height() - 1 is
    // rejected with "Scan line index out of range".
    std::uint8_t *ScanLine(int row)
    {
        if (row < 0 || row >= height_)
            throw EInvalidGraphicOperation(kScanLineMessage);
        return bytes_.data() + static_cast<std::size_t>(row) * stride_;
    }
    const std::uint8_t *ScanLine(int row) const { return const_cast<TRaster *>(this)->ScanLine(row); }

    std::uint8_t *Bits() { return bytes_.data(); }
    const std::uint8_t *Bits() const { return bytes_.data(); }
    std::size_t SizeInBytes() const { return bytes_.size(); }

    // Every pixel becomes (r, g, b), the padding bytes included.
    void Fill(std::uint8_t r, std::uint8_t g, std::uint8_t b);

    static int StrideFor(int width) { return (width * 3 + 3) / 4 * 4; }

    // The picture at k times, every pixel a k x k block of its colour: as
    // sharp at any size as the pixels are (for slides). k of 1 or less is
    // the picture itself.
    TRaster Magnified(int k) const;

private:
    // Storage for `bytes` bytes, told of before anything is written into it.
    void Allocate(std::size_t bytes);

    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    std::vector<std::uint8_t> bytes_;
};

} // namespace rotation
