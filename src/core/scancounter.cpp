/*
 * Sums up a scan from its events: Rotating notes a source, and the next Plotted counts it together
 * with where its point went.
 */
#include "core/scancounter.h"

#include <algorithm>

namespace rotation {

TScanCounter::TScanCounter(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      written_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), false),
      writtenAgain_(written_.size(), false)
{}

void TScanCounter::Rotating(TPoint source)
{
    rotating_ = true;
    // Looked up before this source's own plot is recorded, so a pixel landing on itself is not
    // taken for one written earlier.
    rotatedAgain_ = Contains(source) && written_[Index(source.X, source.Y)];
}

void TScanCounter::Plotted(TPoint target, bool inside, bool wasNonWhite)
{
    // A source counts with its landing (the methods that turn pixels back
    // plot without rotating a source).
    if (rotating_) {
        ++counts_.Read;
        counts_.RotatedAgain += rotatedAgain_;
        rotating_ = false;
    }
    if (!inside || !Contains(target)) {
        ++counts_.Outside;
        return;
    }
    ++counts_.Writes;
    counts_.OntoNonWhite += wasNonWhite;
    const std::size_t i = Index(target.X, target.Y);
    // Two flags make the count rise at the second write alone; a third finds both set.
    if (!written_[i]) {
        written_[i] = true;
    } else if (!writtenAgain_[i]) {
        writtenAgain_[i] = true;
        ++counts_.WrittenMoreThanOnce;
    }
}

} // namespace rotation
