// The channels of fewer than 8 bits that Qt's BMP reader leaves short of
// 255, widened.
#pragma once

#include <QImage>

#include <array>

namespace rotation::render {

// Qt's BMP reader gives a channel of n bits, n < 8, as its value times
// 2^(8 - n), so that the white of 16-bit pixels (5 bits a channel) is 248,
// not 255, and an opaque pixel with 1 bit of alpha half transparent. The
// value is the channel's top n bits (as it would be from a reader that
// widened it properly, rounding or repeating the bits); it is widened here
// so that the largest is 255, to the nearest.
void WidenNarrowChannels(QImage &image, const std::array<quint32, 4> &masks);

} // namespace rotation::render
