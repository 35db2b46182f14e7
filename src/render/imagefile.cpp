#include "render/imagefile.h"

#include "render/outputfile.h"

#include "core/raster.h"

#include <QIODevice>

#include <png.h>

#include <csetjmp>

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

// PNG through libpng itself, the rows handed over as the raster holds them
// (libpng swaps blue and red as it reads each). The filter and the zlib
// level were chosen by measuring this program's pictures (bench/README.md,
// "PNG"): no filter is both the fastest and the smallest at every level, as
// a rotated picture is mostly runs of one colour that any filter would only
// break up; libpng left to itself tries all five on every row, as Qt's
// writer does, for files some 10 % larger at the same level. Level 3 is
// zlib's last "fast" one: from 4 on zlib searches lazily, at three times
// the time, for files a third smaller at 2000 pixels (155 against 96 kB at
// 6) and a fifth at 500 (21 against 17 kB); the time counts more here.
constexpr int kPngLevel = 3;

struct TPngWrite {
    QIODevice &device;
    std::string why;
};

void PngWrite(png_structp png, png_bytep data, png_size_t size)
{
    auto *w = static_cast<TPngWrite *>(png_get_io_ptr(png));
    if (w->device.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size)) ==
        static_cast<qint64>(size))
        return;
    w->why = w->device.errorString().toStdString();
    png_error(png, "write failed");
}

void PngFlush(png_structp) {}

// libpng's own complaints end up in `why`; its warnings (none is possible for
// what is written here) are not printed.
void PngError(png_structp png, png_const_charp message)
{
    auto *w = static_cast<TPngWrite *>(png_get_error_ptr(png));
    if (w->why.empty())
        w->why = message;
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// The writing proper; only plain values live here, as a failure comes back
// by a long jump to the setjmp below.
bool WritePngRows(png_structp png, png_infop info, const TRaster &picture)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.Width()), static_cast<png_uint_32>(picture.Height()),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, kPixelsPerMetre, kPixelsPerMetre, PNG_RESOLUTION_METER);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, kPngLevel);
    png_write_info(png, info);
    png_set_bgr(png);
    for (int y = 0; y < picture.Height(); ++y)
        png_write_row(png, picture.ScanLine(y));
    png_write_end(png, info);
    return true;
}

bool WritePng(const TRaster &picture, QIODevice &device, std::string &why)
{
    TPngWrite w{device, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        why = "out of memory";
        return false;
    }
    png_set_write_fn(png, &w, PngWrite, PngFlush);
    const bool written = WritePngRows(png, info, picture);
    png_destroy_write_struct(&png, &info);
    if (!written)
        why = w.why;
    return written;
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
