// The picture as the window system takes it: a copy of the drawing
// surface's raster in Qt's 32-bit format, brought up to date only where the
// raster changed, so that a repaint after one row costs what that row
// changed, not the whole picture.
#pragma once

#include "core/surface.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QRegion>

#include <vector>

class TDisplayCopy {
public:
    explicit TDisplayCopy(rotation::TDrawingSurface &surface);

    // Brings the copy up to date with the raster; returns an area that holds
    // every pixel that changed. After a row of the scan the raster tells, row
    // by row, the span of columns written (a rotated row of text writes short
    // spans in a hundred or more rows, many of them over red already there);
    // within those spans the raster is compared with the copy, and the area
    // is a few rectangles around the pixels that differ. The first time, and
    // when the raster changed its size, it is the whole picture.
    QRegion Sync();

    const QImage &Image() const { return image_; }

private:
    void TakeOver(int y, int left, int right);
    // Changed spans of neighbouring rows are joined into one rectangle while
    // it holds no more than kJoinWaste pixels that did not change. On the
    // raster engine alone a rectangle costs as much as some 4000 pixels
    // (0.75 us against 0.2 ns), but on X every pixel painted is also sent to
    // the server in the request; there a "Draw" at 60 degrees was quickest
    // with little waste (bench/README.md), and offscreen it made no
    // difference that showed.
    static constexpr long kJoinWaste = 64;

    rotation::TDrawingSurface &surface_;
    QImage image_;
    // kept between calls, so that no repaint allocates
    std::vector<rotation::TRowSpan> dirty_;
    QList<QRect> rects_;
};
