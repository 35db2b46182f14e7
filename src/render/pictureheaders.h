// The headers of the pictures --from reads (PNG, BMP, PPM), read before Qt's
// readers decode them.
#pragma once

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>

namespace rotation::render {

// What a picture's data that ends too soon is said to be.
inline constexpr char kCutShortReason[] = "the file is cut short";

// The size of the picture as the file's header declares it, read here
// because Qt's readers refuse a header beyond limits of their own (a PPM of
// more than 32767 pixels a side, a BMP of more than some 16384 x 16384, a
// PNG of more than a million pixels a side) before telling its size.
struct TDeclaredSize {
    qint64 Width = 0;
    qint64 Height = 0;
};

// PNG: the IHDR chunk comes first, after the signature.
std::optional<TDeclaredSize> PngSize(const QByteArray &head);

// BMP, as Qt's reader takes its header: the info header of Windows (40, 64,
// 108 or 124 bytes) with 32-bit sizes, any other as OS/2's first with 16-bit
// sizes; a negative height is a picture stored top-down.
struct TBmpHeader {
    TDeclaredSize Size;
    // The bits of red, green, blue and alpha in a pixel, where the pixels are
    // bit fields (16 bits, or 32 with masks); 0 for a channel that is not there.
    std::array<quint32, 4> Masks{};
};

std::optional<TBmpHeader> ReadBmpHeader(const QByteArray &head);

// PPM, as Qt's reader reads it: "P3" (numbers in text) or "P6" (bytes),
// whitespace and comments ("#" to the end of the line), the width, the
// height and the largest value, one character after it, then the samples.
// Qt's reader takes a sample above the largest value as it comes (wrapped
// to 8 bits, or scaled past 255), so every sample is checked here first.
class TPpmReader {
public:
    explicit TPpmReader(QFile &file) : file_(file) {}

    // The header; false when it is not one.
    bool ReadHeader(TDeclaredSize &size)
    {
        char start[3];
        if (file_.read(start, 3) != 3 || start[0] != 'P' || (start[1] != '3' && start[1] != '6') ||
            !std::isspace(static_cast<uchar>(start[2])))
            return false;
        plain_ = start[1] == '3';
        const qint64 width = Number(), height = Number();
        largest_ = Number();
        size = {width, height};
        return width > 0 && height > 0 && largest_ > 0 && largest_ <= 0xFFFF;
    }

    // Checks the samples of a picture of the size declared; false, with the
    // reason, when one is above the largest value or the file ends first.
    // A text that is not a number is left to Qt's reader to refuse.
    bool CheckSamples(const TDeclaredSize &size, std::string &why)
    {
        const qint64 samples = 3 * size.Width * size.Height;
        if (plain_) {
            for (qint64 i = 0; i < samples; ++i) {
                const qint64 v = Number();
                if (v < 0) {
                    if (file_.atEnd())
                        why = kCutShortReason;
                    return why.empty();
                }
                if (!Within(v, why))
                    return false;
            }
            return true;
        }
        const int bytesPerSample = largest_ > 255 ? 2 : 1;
        if (file_.size() - file_.pos() < samples * bytesPerSample) {
            why = kCutShortReason;
            return false;
        }
        if (largest_ == 255 || largest_ == 0xFFFF) // no sample can be above it
            return true;
        QByteArray chunk;
        for (qint64 left = samples * bytesPerSample; left > 0; left -= chunk.size()) {
            chunk = file_.read(std::min<qint64>(left, 1 << 16));
            if (chunk.isEmpty() || chunk.size() % bytesPerSample != 0)
                return true; // Qt's reader says what went wrong
            for (qsizetype i = 0; i < chunk.size(); i += bytesPerSample) {
                qint64 v = static_cast<uchar>(chunk[i]);
                if (bytesPerSample == 2)
                    v = v << 8 | static_cast<uchar>(chunk[i + 1]);
                if (!Within(v, why))
                    return false;
            }
        }
        return true;
    }

private:
    bool Within(qint64 v, std::string &why) const
    {
        if (v <= largest_)
            return true;
        why = "a value of " + std::to_string(v) + " is above the largest the file declares, " +
              std::to_string(largest_);
        return false;
    }

    // A number as Qt's reader reads one: whitespace and comments before it,
    // one character after it (a comment there taken whole); -1 when there
    // is none. Numbers past 2^31 stay there.
    qint64 Number()
    {
        qint64 v = -1;
        char c = 0;
        while (file_.getChar(&c)) {
            const bool digit = std::isdigit(static_cast<uchar>(c));
            if (v >= 0 && !digit) {
                if (c == '#')
                    SkipLine();
                break;
            }
            if (digit)
                v = std::min<qint64>((v < 0 ? 0 : 10 * v) + (c - '0'), qint64(1) << 31);
            else if (c == '#')
                SkipLine();
            else if (!std::isspace(static_cast<uchar>(c)))
                break;
        }
        return v;
    }
    void SkipLine()
    {
        char c = 0;
        while (file_.getChar(&c) && c != '\n') {
        }
    }

    QFile &file_;
    bool plain_ = false;
    qint64 largest_ = 0;
};

} // namespace rotation::render
