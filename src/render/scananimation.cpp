#include "render/scananimation.h"

#include <algorithm>
#include <cmath>

namespace rotation::render {

TScanAnimation::TScanAnimation(int width, int height, int every, double seconds)
    : gif_(width, height), rows_(std::max(height, 0)), every_(every > 0 ? every : DefaultEvery(height)),
      rowFrames_(rows_ == 0 ? 0 : (rows_ + every_ - 1) / every_), scanTime_(std::lround(seconds * 100))
{}

int TScanAnimation::DefaultEvery(int rows)
{
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(rows) / kAboutFrames)));
}

// Frame j of the n before the finished one ends at j + 1 n-ths of the scan
// time, rounded, so that the delays add up to the scan time exactly.
int TScanAnimation::Delay(int frame) const
{
    if (frame >= rowFrames_)
        return kHold;
    auto end = [this](int j) { return std::lround(static_cast<double>(scanTime_) * j / rowFrames_); };
    return static_cast<int>(end(frame + 1) - end(frame));
}

bool TScanAnimation::ScanStarting(const TRaster &picture)
{
    return gif_.AddFrame(picture, Delay(added_++));
}

bool TScanAnimation::RowFinished(int row, const TRaster &picture)
{
    if ((row + 1) % every_ != 0 && row + 1 != rows_)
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
