#include "core/raster.h"

#include <algorithm>
#include <cstring>

namespace rotation {

namespace {
TRasterStorageAdvice storageAdvice = nullptr;
}

void SetRasterStorageAdvice(TRasterStorageAdvice advice)
{
    storageAdvice = advice;
}

void TRaster::Allocate(std::size_t bytes)
{
    if (bytes <= bytes_.capacity())
        return;
    // A new vector: its old bytes need not be copied over. Should there be
    // no memory for it, the raster is left empty, and consistent.
    width_ = height_ = stride_ = 0;
    std::vector<std::uint8_t>().swap(bytes_);
    bytes_.reserve(bytes);
    if (storageAdvice)
        storageAdvice(bytes_.data(), bytes_.capacity());
}

TRaster::TRaster(const TRaster &other)
{
    *this = other;
}

TRaster &TRaster::operator=(const TRaster &other)
{
    if (this != &other) {
        Allocate(other.bytes_.size());
        bytes_.assign(other.bytes_.begin(), other.bytes_.end());
        width_ = other.width_;
        height_ = other.height_;
        stride_ = other.stride_;
    }
    return *this;
}

void TRaster::SetSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        width = height = 0;
    const int stride = StrideFor(width);
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    Allocate(bytes);
    bytes_.assign(bytes, 0xFF);
    width_ = width;
    height_ = height;
    stride_ = stride;
}

void TRaster::Fill(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    if (bytes_.empty())
        return;
    if (r == g && g == b) {
        std::memset(bytes_.data(), r, bytes_.size());
        return;
    }
    // One row is laid out by hand, then copied to the others.
    std::uint8_t *first = bytes_.data();
    for (int x = 0; x < stride_ / 3 * 3; x += 3) {
        first[x] = b;
        first[x + 1] = g;
        first[x + 2] = r;
    }
    for (int x = stride_ / 3 * 3; x < stride_; ++x)
        first[x] = (x % 3 == 0) ? b : (x % 3 == 1 ? g : r);
    for (int y = 1; y < height_; ++y)
        std::memcpy(first + static_cast<std::size_t>(y) * stride_, first, stride_);
}

TRaster TRaster::Magnified(int k) const
{
    if (k <= 1)
        return *this;
    TRaster big;
    big.SetSize(width_ * k, height_ * k);
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t *from = bytes_.data() + static_cast<std::size_t>(y) * stride_;
        std::uint8_t *first = big.bytes_.data() + static_cast<std::size_t>(y) * k * big.stride_;
        for (int x = 0; x < width_; ++x)
            for (int i = 0; i < k; ++i)
                std::memcpy(first + 3 * (static_cast<std::size_t>(x) * k + i), from + 3 * x, 3);
        // The row's block is k rows alike.
        for (int j = 1; j < k; ++j)
            std::memcpy(first + static_cast<std::size_t>(j) * big.stride_, first, big.stride_);
    }
    return big;
}

} // namespace rotation
