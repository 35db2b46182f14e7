// An animated GIF built picture by picture, in memory, with giflib.
//
// Every picture added is a whole picture of the animation's size. The first
// is written whole; each later one only as the box around the pixels that
// changed since the one before, the unchanged pixels in the box transparent,
// with a colour table of its own. A picture of the scan changes only where
// dark red was plotted, so a frame after a few rows takes a few bytes, and
// the 257 colours of a finished picture (256 grey levels of smoothed text
// and dark red) are all kept exactly: no frame needs more than 256.
//
// Only a frame that still needs more colours than a GIF colour table holds
// is approximated: its most frequent colours are kept and every other
// colour takes the nearest of them.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

struct GifFileType;

namespace rotation {
class TRaster;
}

namespace rotation::render {

class TGifAnimation {
public:
    // Most players show a frame of 0 or 1 hundredths of a second for 10
    // hundredths; 2 is the shortest delay that plays as written.
    static constexpr int kShortestDelay = 2;
    // The longest delay a frame can carry (16 bits): 655.35 seconds.
    static constexpr int kLongestDelay = 65535;
    // The most colours a frame's colour table holds.
    static constexpr int kMostColours = 256;
    // The largest picture side a GIF can describe.
    static constexpr int kLargestSide = 65535;

    // An animation of width x height pixels that plays in a loop.
    TGifAnimation(int width, int height);
    ~TGifAnimation();
    TGifAnimation(const TGifAnimation &) = delete;
    TGifAnimation &operator=(const TGifAnimation &) = delete;

    // Adds a picture of the animation's size (any format; the alpha channel
    // is ignored), shown for `delay` hundredths of a second (raised to
    // kShortestDelay, cut to kLongestDelay). Returns false, with Error() set, when giflib fails
    // or the size is wrong; the animation then takes no more pictures.
    bool AddFrame(const QImage &picture, int delay);
    // The same for the core's picture, read where it stands.
    bool AddFrame(const TRaster &picture, int delay);

    // Ends the animation and returns the whole file; empty, with Error()
    // set, when anything went wrong or no picture was added.
    QByteArray Finish();

    int Frames() const { return frames_; }
    // Frames whose colours had to be approximated.
    int ApproximatedFrames() const { return approximated_; }
    QString Error() const { return error_; }

private:
    struct TBox {
        int Left = 0;
        int Top = 0;
        int Right = 0;  // exclusive
        int Bottom = 0; // exclusive
    };
    bool Fail(const QString &why);
    bool Fail(int gifError);
    // The picture's row y as blue, green, red bytes.
    const std::uint8_t *Row(const QImage &picture, int y);
    bool WriteLoopExtension();
    bool WriteFrame(const TBox &box, const std::vector<std::uint8_t> &next, int delay);

    int width_;
    int height_;
    GifFileType *gif_ = nullptr;
    QByteArray out_;
    std::vector<std::uint8_t> shown_; // what the animation shows so far, 3 bytes a pixel
    std::vector<std::uint8_t> row_;   // a row converted from another format
    int frames_ = 0;
    int approximated_ = 0;
    QString error_;
    bool finished_ = false;
};

} // namespace rotation::render
