// The scan as an animated GIF: the picture before the scan, then the
// picture after every K-th row (and after the last), the finished picture
// held for two seconds. The frames before the finished one share the play
// time of the scan between them.
#pragma once

#include "core/raster.h"
#include "render/framerows.h"
#include "render/gifanimation.h"

#include <QByteArray>

#include <string>

namespace rotation::render {

class TScanAnimation {
public:
    // The finished picture stays this long, in hundredths of a second,
    // before the animation starts again.
    static constexpr int kHold = 200;
    // With no --every: about this many frames of the scan.
    static constexpr int kAboutFrames = 100;

    // A picture of width x height; a frame every `every` rows (0: the
    // default for the height); the scan part plays for `seconds`.
    TScanAnimation(int width, int height, int every, double seconds);

    // The frames that share the play time of such a scan (the picture
    // before it and after every K-th row but the last), and the shortest
    // and the longest that any of them lasts, in hundredths of a second:
    // less than TGifAnimation::kShortestDelay would play longer than asked,
    // more than TGifAnimation::kLongestDelay cannot be written.
    struct TScanDelays {
        int Frames = 0;
        long Shortest = 0;
        long Longest = 0;
    };
    static TScanDelays Delays(int rows, int every, double seconds);

    // The picture just before the scan.
    bool ScanStarting(const TRaster &picture);
    // Row `row` (from 0) is finished; a frame when it is due.
    bool RowFinished(int row, const TRaster &picture);

    // The whole file, or empty with the reason in `why`.
    QByteArray Finish(std::string &why);
    // Frames whose colours had to be approximated (more than 256 colours).
    int ApproximatedFrames() const { return gif_.ApproximatedFrames(); }

private:
    // K so that a scan of `rows` rows makes about kAboutFrames frames.
    static int DefaultEvery(int rows);
    // The rows after which a frame is taken.
    static TFrameRows FrameRows(int rows, int every);
    static long ScanTime(double seconds);
    // How long frame `frame` (from 0) of the `rowFrames` before the finished
    // one stays, in hundredths of a second.
    static long ScanDelay(long scanTime, int rowFrames, int frame);
    // The same for this animation, the finished picture's hold included.
    int Delay(int frame) const;

    TGifAnimation gif_;
    TFrameRows frameRows_;
    long scanTime_; // hundredths of a second
    int added_ = 0;
};

} // namespace rotation::render
