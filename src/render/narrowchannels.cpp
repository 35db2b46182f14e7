#include "render/narrowchannels.h"

#include <QtAlgorithms>

namespace rotation::render {

// Qt's BMP reader gives a channel of n bits, n < 8, as its value times
// 2^(8 - n), so that the white of 16-bit pixels (5 bits a channel) is 248,
// not 255, and an opaque pixel with 1 bit of alpha half transparent. The
// value is the channel's top n bits (as it would be from a reader that
// widened it properly, rounding or repeating the bits); it is widened here
// so that the largest is 255, to the nearest.
void WidenNarrowChannels(QImage &image, const std::array<quint32, 4> &masks)
{
    std::array<std::array<uchar, 256>, 4> table{};
    bool any = false;
    for (std::size_t c = 0; c < masks.size(); ++c) {
        for (int q = 0; q < 256; ++q)
            table[c][q] = static_cast<uchar>(q);
        const quint32 mask = masks[c];
        if (mask == 0)
            continue;
        const quint32 largest = mask >> qCountTrailingZeroBits(mask);
        const int bits = qPopulationCount(largest);
        if ((largest & (largest + 1)) != 0 || bits >= 8) // not one run of bits, or 8 and more
            continue;
        for (int q = 0; q < 256; ++q)
            table[c][q] = static_cast<uchar>(((q >> (8 - bits)) * 255 + largest / 2) / largest);
        any = true;
    }
    if (!any)
        return;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *p = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            p[x] =
                qRgba(table[0][qRed(p[x])], table[1][qGreen(p[x])], table[2][qBlue(p[x])], table[3][qAlpha(p[x])]);
    }
}

} // namespace rotation::render
