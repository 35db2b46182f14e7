#include "render/startpicture.h"

#include "core/raster.h"
#include "qtsurface/rasterimage.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace rotation::render {

TStartPictureResult ReadStartPicture(const QByteArray &fileName, int size, TRaster &picture, std::string &why)
{
    QFile file(QFile::decodeName(fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString().toStdString();
        return TStartPictureResult::Unreadable;
    }
    QImageReader reader(&file);
    // The formats the renderer writes, told by their content, not the name.
    const QByteArray format = reader.format();
    if (format != "png" && format != "bmp" && format != "ppm") {
        why = "not a PNG, BMP or PPM picture";
        return TStartPictureResult::Unreadable;
    }
    // The size is known from the header: a picture of the wrong size is
    // refused before it is decoded.
    const auto wrongSize = [&](QSize got) {
        why = "the picture is " + std::to_string(got.width()) + " x " + std::to_string(got.height()) +
              " pixels, not " + std::to_string(size) + " x " + std::to_string(size) + " (--size)";
        return TStartPictureResult::WrongSize;
    };
    const QSize found = reader.size();
    if (found.isValid() && found != QSize(size, size))
        return wrongSize(found);
    // Qt refuses to decode more than 128 MB unless told; the picture may be
    // as large as the renderer's largest.
    const qint64 decoded = 4 * static_cast<qint64>(size) * size;
    QImageReader::setAllocationLimit(static_cast<int>(std::max<qint64>(128, (decoded >> 20) + 1)));
    QImage image;
    if (!reader.read(&image)) {
        why = reader.errorString().toStdString();
        return TStartPictureResult::Unreadable;
    }
    if (image.size() != QSize(size, size))
        return wrongSize(image.size());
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
