#include "core/raster.h"

#include <algorithm>
#include <cstring>

namespace rotation {

namespace detail {
TRasterStorageAdvice rasterStorageAdvice = nullptr;
}

void SetRasterStorageAdvice(TRasterStorageAdvice advice)
{
    detail::rasterStorageAdvice = advice;
}

void TRaster::SetSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        width = height = 0;
    const int stride = StrideFor(width);
    bytes_.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), 0xFF);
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
