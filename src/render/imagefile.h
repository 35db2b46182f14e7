// The image file formats rotation-render writes.
#pragma once

#include <QByteArray>

#include <optional>

namespace rotation::render {

enum class TImageFormat { Png, Bmp, Ppm };

// The format a file name asks for by its extension (any case), if any.
std::optional<TImageFormat> ImageFormatFor(const QByteArray &fileName);

} // namespace rotation::render
