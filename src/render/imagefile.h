// The image file formats rotation-render writes, written straight from the
// picture's own bytes: no second copy of the picture is made.
#pragma once

#include <QByteArray>

#include <optional>
#include <string>

class QIODevice;

namespace rotation {
class TRaster;
}

namespace rotation::render {

class TOutputFile;

// Gif: for -o, the animation of the scan (scananimation.h); no still.
enum class TImageFormat { Png, Bmp, Ppm, Gif };

// The format a file name asks for by its extension (any case), if any.
std::optional<TImageFormat> ImageFormatFor(const QByteArray &fileName);

// Whether a file name asks for an SVG document by its extension (any case):
// the magnified views as a vector figure, not a picture's pixels.
bool IsSvgFile(const QByteArray &fileName);

// Writes the picture to `device` in `format` at 96 pixels per inch. Returns
// false, with the encoder's reason in `why`, when a write fails or the
// encoder gives up; the device's own error, where it has one, says more.
bool WriteImage(const TRaster &picture, TImageFormat format, QIODevice &device, std::string &why);

// Writes the picture into a new temporary file for `file`'s target and
// finishes it (flushed and synced); file.Replace() then puts it in place.
// Returns false with the reason in file.Error().
bool EncodeInto(TOutputFile &file, const TRaster &picture, TImageFormat format);

// The same for a file encoded already (an animation).
bool EncodeInto(TOutputFile &file, const QByteArray &encoded);

} // namespace rotation::render
