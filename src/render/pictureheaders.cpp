/*
 * Reads a picture's declared size out of its first bytes, without decoding a pixel; for a BMP the
 * channel masks come along. Each reader compares the length of the bytes with the fields it is
 * about to read, because the two helpers that assemble numbers do not check their offsets.
 */
#include "render/pictureheaders.h"

#include <cstdlib>

namespace rotation::render {

namespace {

quint32 LittleEndian(const QByteArray &bytes, int at, int size)
{
    quint32 v = 0;
    // From the last byte down, so that 0x34 0x12 gives 0x1234.
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | static_cast<uchar>(bytes[at + i]);
    return v;
}

quint32 BigEndian(const QByteArray &bytes, int at)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<uchar>(bytes[at + i]);
    return v;
}

} // namespace

// PNG: the IHDR chunk comes first, after the signature.
std::optional<TDeclaredSize> PngSize(const QByteArray &head)
{
    if (head.size() < 24 || head.mid(12, 4) != "IHDR")
        return std::nullopt;
    return TDeclaredSize{BigEndian(head, 16), BigEndian(head, 20)};
}

std::optional<TBmpHeader> ReadBmpHeader(const QByteArray &head)
{
    constexpr int kFileHeader = 14;
    constexpr int kMasksAt = kFileHeader + 40;
    if (head.size() < kFileHeader + 12 || !head.startsWith("BM"))
        return std::nullopt;
    TBmpHeader h;
    const quint32 infoSize = LittleEndian(head, kFileHeader, 4);
    if (infoSize != 40 && infoSize != 64 && infoSize != 108 && infoSize != 124) {
        h.Size = {qint16(LittleEndian(head, 18, 2)), std::abs(qint16(LittleEndian(head, 20, 2)))};
        return h;
    }
    if (head.size() < kMasksAt)
        return std::nullopt;
    // The height is widened to 64 bits before abs, as -2^31 has no positive 32-bit counterpart;
    // -200 gives 200.
    h.Size = {qint32(LittleEndian(head, 18, 4)), std::abs(qint64(qint32(LittleEndian(head, 22, 4))))};
    const quint32 bits = LittleEndian(head, 28, 2);
    const quint32 compression = LittleEndian(head, 30, 4);
    constexpr quint32 kRgb = 0, kBitFields = 3;
    // Where neither branch applies, as with bit fields whose masks are cut off, the masks stay 0.
    if (compression == kRgb && bits == 16) {
        h.Masks = {0x7C00, 0x03E0, 0x001F, 0}; // 5 bits each
    } else if (compression == kBitFields && (bits == 16 || bits == 32) && head.size() >= kMasksAt + 12) {
        for (int c = 0; c < 3; ++c)
            h.Masks[c] = LittleEndian(head, kMasksAt + 4 * c, 4);
        if (infoSize >= 108 && head.size() >= kMasksAt + 16)
            h.Masks[3] = LittleEndian(head, kMasksAt + 12, 4);
    }
    return h;
}

} // namespace rotation::render
