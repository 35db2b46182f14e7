#include "render/startpicture.h"

#include "core/raster.h"
#include "qtsurface/heldmessages.h"
#include "qtsurface/heldstandarderror.h"
#include "qtsurface/rasterimage.h"
#include "render/paths.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QtAlgorithms>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace rotation::render {

namespace {

constexpr char kCutShort[] = "the file is cut short";

// The file, if it is a regular one: anything else (a FIFO, a terminal, a
// device) could keep the read waiting for ever, or do something when it is
// opened, so it is refused before it is opened. Opened without waiting, and
// looked at again once open, in case another file took its name meanwhile.
bool OpenRegularFile(const QByteArray &fileName, QFile &file, std::string &why)
{
    const auto refuse = [&](const struct stat &st) {
        if (S_ISREG(st.st_mode))
            return false;
        why = S_ISDIR(st.st_mode)
                  ? "it is a folder"
                  : "not a regular file (a FIFO, a device or a socket); only regular files are read";
        return true;
    };
    struct stat st {};
    if (stat(fileName.constData(), &st) != 0) {
        why = SystemReason(errno);
        return false;
    }
    if (refuse(st))
        return false;
    const int fd = open(fileName.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        why = SystemReason(errno);
        return false;
    }
    if (fstat(fd, &st) != 0 || refuse(st) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        if (why.empty())
            why = SystemReason(errno);
        close(fd);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        why = file.errorString().toStdString();
        close(fd);
        return false;
    }
    return true;
}

// The file as Qt's readers read it, noting whether one of them asked for
// bytes past its end. Qt's BMP reader takes a row that it could not read
// whole, or a run that the file lacks, as the end of the picture, and
// leaves the rest of the picture as it happened to be (black); it also
// takes an offset of the pixels past the end of the file.
class TEndWatch : public QIODevice {
public:
    explicit TEndWatch(QFile &file) : file_(file) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }

    bool isSequential() const override { return false; }
    qint64 size() const override { return file_.size(); }
    // Whether a read since the last Forget() came back short.
    bool ReadPastEnd() const { return pastEnd_; }
    void Forget() { pastEnd_ = false; }

protected:
    qint64 readData(char *data, qint64 most) override
    {
        if (!file_.seek(pos()))
            return -1;
        const qint64 got = file_.read(data, most);
        if (got >= 0 && got < most)
            pastEnd_ = true;
        return got;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile &file_;
    bool pastEnd_ = false;
};

// The size of the picture as the file's header declares it, read here
// because Qt's readers refuse a header beyond limits of their own (a PPM of
// more than 32767 pixels a side, a BMP of more than some 16384 x 16384, a
// PNG of more than a million pixels a side) before telling its size.
struct TDeclaredSize {
    qint64 Width = 0;
    qint64 Height = 0;
};

quint32 LittleEndian(const QByteArray &bytes, int at, int size)
{
    quint32 v = 0;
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

// PNG: the IHDR chunk comes first, after the signature.
std::optional<TDeclaredSize> PngSize(const QByteArray &head)
{
    if (head.size() < 24 || head.mid(12, 4) != "IHDR")
        return std::nullopt;
    return TDeclaredSize{BigEndian(head, 16), BigEndian(head, 20)};
}

// BMP, as Qt's reader takes its header: the info header of Windows (40, 64,
// 108 or 124 bytes) with 32-bit sizes, any other as OS/2's first with 16-bit
// sizes; a negative height is a picture stored top-down.
struct TBmpHeader {
    TDeclaredSize Size;
    // The bits of red, green, blue and alpha in a pixel, where the pixels are
    // bit fields (16 bits, or 32 with masks); 0 for a channel that is not there.
    std::array<quint32, 4> Masks{};
};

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
    h.Size = {qint32(LittleEndian(head, 18, 4)), std::abs(qint64(qint32(LittleEndian(head, 22, 4))))};
    const quint32 bits = LittleEndian(head, 28, 2);
    const quint32 compression = LittleEndian(head, 30, 4);
    constexpr quint32 kRgb = 0, kBitFields = 3;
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
                        why = kCutShort;
                    return why.empty();
                }
                if (!Within(v, why))
                    return false;
            }
            return true;
        }
        const int bytesPerSample = largest_ > 255 ? 2 : 1;
        if (file_.size() - file_.pos() < samples * bytesPerSample) {
            why = kCutShort;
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

std::string SizeText(qint64 width, qint64 height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// Why a picture of the size declared is not one of `size`: its own size,
// where the numbers are the file's (a PPM's number past 2^31 is read as
// 2^31, no longer the file's).
std::string WrongSizeText(qint64 width, qint64 height, int size)
{
    const std::string wanted = ", not " + SizeText(size, size) + " (--size)";
    constexpr qint64 kLargest = std::numeric_limits<std::int32_t>::max();
    if (width <= kLargest && height <= kLargest)
        return "the picture is " + SizeText(width, height) + " pixels" + wanted;
    const char *sides = width > kLargest ? (height > kLargest ? "width and height are" : "width is") : "height is";
    return std::string("the picture is too large (its ") + sides + " more than " + std::to_string(kLargest) +
           " pixels)" + wanted;
}

} // namespace

TStartPictureResult ReadStartPicture(const QByteArray &fileName, int size, TRaster &picture, std::string &why)
{
    QFile file;
    if (!OpenRegularFile(fileName, file, why))
        return TStartPictureResult::Unreadable;
    TEndWatch watch(file);
    QImageReader reader(&watch);
    // The formats the renderer writes, told by their content, not the name.
    const QByteArray format = reader.format();
    if (format != "png" && format != "bmp" && format != "ppm") {
        why = "not a PNG, BMP or PPM picture";
        return TStartPictureResult::Unreadable;
    }
    // The size is known from the header: a picture of the wrong size is
    // refused before it is decoded.
    const auto wrongSize = [&](qint64 width, qint64 height) {
        why = WrongSizeText(width, height, size);
        return TStartPictureResult::WrongSize;
    };
    std::optional<TDeclaredSize> declared;
    std::optional<TBmpHeader> bmp;
    std::optional<TPpmReader> ppm;
    if (!file.seek(0)) {
        why = file.errorString().toStdString();
        return TStartPictureResult::Unreadable;
    }
    if (format == "png") {
        declared = PngSize(file.peek(24));
    } else if (format == "bmp") {
        bmp = ReadBmpHeader(file.peek(14 + 124));
        if (bmp)
            declared = bmp->Size;
    } else if (TDeclaredSize s; ppm.emplace(file).ReadHeader(s)) {
        declared = s;
    } else {
        ppm.reset();
    }
    if (declared && (declared->Width != size || declared->Height != size))
        return wrongSize(declared->Width, declared->Height);
    if (ppm && !ppm->CheckSamples(*declared, why))
        return TStartPictureResult::Unreadable;

    // Qt refuses to decode more than 128 MB unless told; the picture may be
    // as large as the renderer's largest.
    const qint64 decoded = 4 * static_cast<qint64>(size) * size;
    QImageReader::setAllocationLimit(static_cast<int>(std::max<qint64>(128, (decoded >> 20) + 1)));
    QImage image;
    bool read = false;
    QByteArray libraryText;
    QStringList qtSaid;
    {
        qt::THeldQtMessages messages;
        const qt::THeldStandardError libraries;
        watch.Forget(); // telling the format may look past the end of a small file
        read = reader.read(&image);
        if (read) {
            libraries.SayHeld();
            messages.SayHeld();
        }
        libraryText = libraries.Text();
        qtSaid = messages.Texts();
    }
    // A plain PPM's last number may end where the file does; its samples
    // were counted above instead.
    if (watch.ReadPastEnd() && format != "ppm") {
        why = kCutShort;
        return TStartPictureResult::Unreadable;
    }
    if (!read) {
        // libpng's own words ("libpng error: IHDR: CRC error"), or Qt's, where
        // they said any
        const QByteArray first = libraryText.trimmed().split('\n').constFirst();
        why = !first.isEmpty()   ? first.toStdString()
              : qtSaid.isEmpty() ? reader.errorString().toStdString()
                                 : qtSaid.join(QLatin1String("; ")).toStdString();
        return TStartPictureResult::Unreadable;
    }
    if (image.size() != QSize(size, size))
        return wrongSize(image.width(), image.height());
    if (bmp)
        WidenNarrowChannels(image, bmp->Masks);
    picture.SetSize(size, size);
    QImage bytes = qt::WrapRaster(picture);
    if (image.hasAlphaChannel()) {
        // Transparency has no place in the picture: drawn over white.
        bytes.fill(Qt::white);
        QPainter painter(&bytes);
        painter.drawImage(0, 0, image);
    } else {
        const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
        for (int y = 0; y < size; ++y)
            std::memcpy(picture.ScanLine(y), bgr.constScanLine(y), 3 * static_cast<std::size_t>(size));
    }
    return TStartPictureResult::Read;
}

} // namespace rotation::render
