#include "render/imagefile.h"

#include "qtsurface/heldmessages.h"
#include "qtsurface/rasterimage.h"
#include "render/outputfile.h"

#include "core/raster.h"

#include <QIODevice>
#include <QImageWriter>

#include <cstring>
#include <functional>
#include <vector>

namespace rotation::render {

namespace {

// 96 pixels per inch in pixels per metre, rounded as Qt stores it.
constexpr std::uint32_t kPixelsPerMetre = 3780;
constexpr std::uint32_t kBmpHeaderBytes = 14 + 40;

void Put16(std::vector<char> &out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::vector<char> &out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

bool Write(QIODevice &device, const char *data, std::size_t size, std::string &why)
{
    if (device.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size))
        return true;
    why = device.errorString().toStdString();
    return false;
}

// 24-bit BMP: its rows are the raster's own, blue-green-red and padded to 4
// bytes, stored bottom-up. The padding goes out as zeros.
bool WriteBmp(const TRaster &picture, QIODevice &device, std::string &why)
{
    const auto stride = static_cast<std::uint32_t>(picture.BytesPerLine());
    const auto rowBytes = static_cast<std::size_t>(picture.Width()) * 3;
    const std::uint32_t imageBytes = stride * static_cast<std::uint32_t>(picture.Height());
    std::vector<char> header;
    header.push_back('B');
    header.push_back('M');
    Put32(header, kBmpHeaderBytes + imageBytes);
    Put32(header, 0);
    Put32(header, kBmpHeaderBytes);
    Put32(header, 40);
    Put32(header, static_cast<std::uint32_t>(picture.Width()));
    Put32(header, static_cast<std::uint32_t>(picture.Height()));
    Put16(header, 1);  // planes
    Put16(header, 24); // bits a pixel
    Put32(header, 0);  // no compression
    Put32(header, imageBytes);
    Put32(header, kPixelsPerMetre);
    Put32(header, kPixelsPerMetre);
    Put32(header, 0);
    Put32(header, 0);
    if (!Write(device, header.data(), header.size(), why))
        return false;
    std::vector<char> row(stride, 0);
    for (int y = picture.Height() - 1; y >= 0; --y) {
        std::memcpy(row.data(), picture.ScanLine(y), rowBytes);
        if (!Write(device, row.data(), row.size(), why))
            return false;
    }
    return true;
}

// Binary PPM: red-green-blue, no padding.
bool WritePpm(const TRaster &picture, QIODevice &device, std::string &why)
{
    const std::string header =
        "P6\n" + std::to_string(picture.Width()) + " " + std::to_string(picture.Height()) + "\n255\n";
    if (!Write(device, header.data(), header.size(), why))
        return false;
    std::vector<char> row(static_cast<std::size_t>(picture.Width()) * 3);
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t *bgr = picture.ScanLine(y);
        for (std::size_t x = 0; x < row.size(); x += 3) {
            row[x] = static_cast<char>(bgr[x + 2]);
            row[x + 1] = static_cast<char>(bgr[x + 1]);
            row[x + 2] = static_cast<char>(bgr[x]);
        }
        if (!Write(device, row.data(), row.size(), why))
            return false;
    }
    return true;
}

// Qt's PNG writer reads the blue-green-red rows as they are, one at a time.
// It reports a failed write as a warning of libpng's ("libpng error: Write
// Error") besides its own result; those are held instead of reaching the
// terminal, where the device's reason says it better.
bool WritePng(const TRaster &picture, QIODevice &device, std::string &why)
{
    const qt::THeldQtMessages messages;
    QImageWriter writer(&device, "png");
    if (writer.write(qt::ViewRaster(picture)))
        return true;
    const QStringList said = messages.Texts();
    why = (said.isEmpty() ? writer.errorString() : said.join(QLatin1String("; "))).toStdString();
    return false;
}

} // namespace

namespace {

// The extension of a file name, in lower case; empty without one.
QByteArray Suffix(const QByteArray &fileName)
{
    const qsizetype slash = fileName.lastIndexOf('/');
    const qsizetype dot = fileName.lastIndexOf('.');
    if (dot < 0 || dot < slash)
        return {};
    return fileName.mid(dot + 1).toLower();
}

} // namespace

bool IsSvgFile(const QByteArray &fileName)
{
    return Suffix(fileName) == "svg";
}

std::optional<TImageFormat> ImageFormatFor(const QByteArray &fileName)
{
    const QByteArray suffix = Suffix(fileName);
    if (suffix == "png")
        return TImageFormat::Png;
    if (suffix == "bmp")
        return TImageFormat::Bmp;
    if (suffix == "ppm")
        return TImageFormat::Ppm;
    if (suffix == "gif")
        return TImageFormat::Gif;
    return std::nullopt;
}

bool WriteImage(const TRaster &picture, TImageFormat format, QIODevice &device, std::string &why)
{
    switch (format) {
    case TImageFormat::Png:
        return WritePng(picture, device, why);
    case TImageFormat::Bmp:
        return WriteBmp(picture, device, why);
    case TImageFormat::Ppm:
        return WritePpm(picture, device, why);
    case TImageFormat::Gif:
        break;
    }
    why = "a GIF is written as the animation of the scan";
    return false;
}

namespace {

bool WriteAndFinish(TOutputFile &file, const std::function<bool(std::string &why)> &write)
{
    if (!file.Open())
        return false;
    std::string why;
    if (!write(why)) {
        file.Fail(why); // the device's own reason, when it failed first, stays
        file.Discard();
        return false;
    }
    if (!file.Finish()) {
        file.Discard();
        return false;
    }
    return true;
}

} // namespace

bool EncodeInto(TOutputFile &file, const TRaster &picture, TImageFormat format)
{
    return WriteAndFinish(file, [&](std::string &why) { return WriteImage(picture, format, file, why); });
}

bool EncodeInto(TOutputFile &file, const QByteArray &encoded)
{
    return WriteAndFinish(file, [&](std::string &why) {
        if (file.write(encoded) == encoded.size())
            return true;
        why = file.errorString().toStdString();
        return false;
    });
}

} // namespace rotation::render
