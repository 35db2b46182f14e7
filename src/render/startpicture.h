// --from: a picture of one's own for the scan to start from, in place of
// the text that "Draw" writes.
#pragma once

#include <QByteArray>

#include <string>

namespace rotation {
class TRaster;
}

namespace rotation::render {

enum class TStartPictureResult { Read, Unreadable, WrongSize };

// Reads a PNG, BMP or PPM file of `size` x `size` pixels into `picture`, of
// that size already or made so
// (blue-green-red, as the picture is kept); anything with an alpha channel
// is taken as drawn on white. On failure `why` says what is wrong with the
// file.
TStartPictureResult ReadStartPicture(const QByteArray &fileName, int size, TRaster &picture, std::string &why);

} // namespace rotation::render
