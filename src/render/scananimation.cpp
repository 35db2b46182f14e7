#include "render/scananimation.h"

#include <algorithm>
#include <cmath>

namespace rotation::render {

TScanAnimation::TScanAnimation(int width, int height, int every, double seconds)
    : gif_(width, height), frameRows_(FrameRows(height, every)), scanTime_(ScanTime(seconds))
{}

int TScanAnimation::DefaultEvery(int rows)
{
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(rows) / kAboutFrames)));
}

TFrameRows TScanAnimation::FrameRows(int rows, int every)
{
    return TFrameRows(std::max(rows, 0), every > 0 ? every : DefaultEvery(rows));
}

long TScanAnimation::ScanTime(double seconds)
{
    return std::lround(seconds * 100);
}

// Frame j of the n before the finished one ends at j + 1 n-ths of the scan
// time, rounded, so that the delays add up to the scan time exactly.
long TScanAnimation::ScanDelay(long scanTime, int rowFrames, int frame)
{
    auto end = [&](int j) { return std::lround(static_cast<double>(scanTime) * j / rowFrames); };
    return end(frame + 1) - end(frame);
}

TScanAnimation::TScanDelays TScanAnimation::Delays(int rows, int every, double seconds)
{
    TScanDelays d;
    d.Frames = FrameRows(rows, every).Count();
    const long scanTime = ScanTime(seconds);
    for (int j = 0; j < d.Frames; ++j) {
        const long delay = ScanDelay(scanTime, d.Frames, j);
        d.Shortest = j == 0 ? delay : std::min(d.Shortest, delay);
        d.Longest = std::max(d.Longest, delay);
    }
    return d;
}

int TScanAnimation::Delay(int frame) const
{
    if (frame >= frameRows_.Count())
        return kHold;
    return static_cast<int>(ScanDelay(scanTime_, frameRows_.Count(), frame));
}

bool TScanAnimation::ScanStarting(const TRaster &picture)
{
    return gif_.AddFrame(picture, Delay(added_++));
}

bool TScanAnimation::RowFinished(int row, const TRaster &picture)
{
    if (!frameRows_.Due(row))
        return true;
    return gif_.AddFrame(picture, Delay(added_++));
}

QByteArray TScanAnimation::Finish(std::string &why)
{
    QByteArray file = gif_.Finish();
    if (file.isEmpty())
        why = gif_.Error().toStdString();
    return file;
}

} // namespace rotation::render
