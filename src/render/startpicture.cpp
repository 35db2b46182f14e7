#include "render/startpicture.h"

#include "core/raster.h"
#include "qtsurface/heldmessages.h"
#include "qtsurface/heldstandarderror.h"
#include "qtsurface/rasterimage.h"
#include "render/inputfile.h"
#include "render/narrowchannels.h"
#include "render/pictureheaders.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace rotation::render {

namespace {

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
        why = kCutShortReason;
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
