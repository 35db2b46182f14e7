#include "imagefile.h"

namespace rotation::render {

std::optional<TImageFormat> ImageFormatFor(const QByteArray &fileName)
{
    const qsizetype slash = fileName.lastIndexOf('/');
    const qsizetype dot = fileName.lastIndexOf('.');
    if (dot < 0 || dot < slash)
        return std::nullopt;
    const QByteArray suffix = fileName.mid(dot + 1).toLower();
    if (suffix == "png")
        return TImageFormat::Png;
    if (suffix == "bmp")
        return TImageFormat::Bmp;
    if (suffix == "ppm")
        return TImageFormat::Ppm;
    return std::nullopt;
}

} // namespace rotation::render
