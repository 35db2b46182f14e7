#include "app/displaycopy.h"

#include <algorithm>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

TDisplayCopy::TDisplayCopy(rotation::TDrawingSurface &surface) : surface_(surface) {}

namespace {

long Area(const QRect &r)
{
    return static_cast<long>(r.width()) * r.height();
}

// Finding what changed is a comparison of the written spans' pixels with
// the display copy, and taking them over a conversion. A pixel of the
// display copy is 0xFFRRGGBB, so its low three bytes in memory order are the
// raster's blue, green, red. Where the processor has SSSE3 (any x86-64 of
// the last fifteen years), four pixels at a time are packed or spread by one
// shuffle; elsewhere pixel by pixel. The whole picture is converted at the
// first paint, and compared after a text output (the canvas marks it all).
// Written by hand because it shows: a "Draw" with its repaints took 2.9 ms
// this way, 3.6 ms pixel by pixel and 4.2 ms with Qt's own conversion
// (QPainter::drawImage of each changed rectangle), against some 2 ms for
// the scan alone (bench/README.md, "The display copy").

inline bool SamePixel(const std::uint8_t *r, QRgb d)
{
    return (r[0] | (r[1] << 8) | (r[2] << 16)) == static_cast<int>(d & 0xFFFFFFu);
}

int FirstDifferencePlain(const std::uint8_t *r, const QRgb *d, int from, int to)
{
    int x = from;
    while (x < to && SamePixel(r + 3 * x, d[x]))
        ++x;
    return x;
}

int LastDifferencePlain(const std::uint8_t *r, const QRgb *d, int from, int to)
{
    int x = to;
    while (x > from && SamePixel(r + 3 * (x - 1), d[x - 1]))
        --x;
    return x - 1;
}

#if defined(__x86_64__) || defined(__i386__)
#define ROTATION_FOUR_AT_A_TIME 1

// The bytes of pixels [x, x + 4) that differ, one bit a byte (12 bits). The
// raster is read 16 bytes from pixel x on: only where x + 6 <= the row's end.
__attribute__((target("ssse3"))) inline unsigned DifferingBytes4(const std::uint8_t *r, const QRgb *d, int x)
{
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m128i shown = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(d + x)), pack);
    const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i *>(r + 3 * x));
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(now, shown))) & 0x0FFFu;
}

__attribute__((target("ssse3"))) int FirstDifferenceFour(const std::uint8_t *r, const QRgb *d, int from, int to)
{
    int x = from;
    for (; x + 6 <= to; x += 4)
        if (const unsigned differ = DifferingBytes4(r, d, x))
            return x + __builtin_ctz(differ) / 3;
    return FirstDifferencePlain(r, d, x, to);
}

__attribute__((target("ssse3"))) int LastDifferenceFour(const std::uint8_t *r, const QRgb *d, int from, int to)
{
    // the last two pixels one by one: a block read there would pass the row
    int x = to;
    while (x > from && x > to - 2) {
        if (!SamePixel(r + 3 * (x - 1), d[x - 1]))
            return x - 1;
        --x;
    }
    for (; x - 4 >= from; x -= 4)
        if (const unsigned differ = DifferingBytes4(r, d, x - 4))
            return x - 4 + (31 - __builtin_clz(differ)) / 3;
    return LastDifferencePlain(r, d, from, x);
}

// Pixels [x, x + 4) of the raster row as four display pixels: each blue,
// green, red triple gets an opaque alpha byte. Reads 16 bytes from pixel x.
__attribute__((target("ssse3"))) inline void Convert4(const std::uint8_t *r, QRgb *d, int x)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i bgr = _mm_loadu_si128(reinterpret_cast<const __m128i *>(r + 3 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d + x), _mm_or_si128(_mm_shuffle_epi8(bgr, spread), opaque));
}

__attribute__((target("ssse3"))) int ConvertFour(const std::uint8_t *r, QRgb *d, int from, int to)
{
    int x = from;
    for (; x + 6 <= to; x += 4)
        Convert4(r, d, x);
    return x;
}

const bool kFourAtATime = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}();
#endif

// The first pixel in [from, to) where the raster row and the display row
// differ, or `to`.
int FirstDifference(const std::uint8_t *r, const QRgb *d, int from, int to)
{
#ifdef ROTATION_FOUR_AT_A_TIME
    if (kFourAtATime)
        return FirstDifferenceFour(r, d, from, to);
#endif
    return FirstDifferencePlain(r, d, from, to);
}

// The last pixel in [from, to) where they differ, or from - 1.
int LastDifference(const std::uint8_t *r, const QRgb *d, int from, int to)
{
#ifdef ROTATION_FOUR_AT_A_TIME
    if (kFourAtATime)
        return LastDifferenceFour(r, d, from, to);
#endif
    return LastDifferencePlain(r, d, from, to);
}

} // namespace

QRegion TDisplayCopy::Sync()
{
    const rotation::TRaster &raster = surface_.Bitmap;
    if (image_.width() != raster.Width() || image_.height() != raster.Height()) {
        image_ = QImage(raster.Width(), raster.Height(), QImage::Format_RGB32);
        // Nothing is shown yet: every pixel is taken over.
        surface_.TakeDirtyRect();
        if (image_.isNull())
            return QRegion();
        for (int y = 0; y < raster.Height(); ++y)
            TakeOver(y, 0, raster.Width());
        return QRegion(image_.rect());
    }
    surface_.TakeDirtySpans(dirty_);
    if (dirty_.empty() || image_.isNull())
        return QRegion();

    // Within each row's written span, one span from the first to the last
    // pixel that differs from the display copy; the spans are joined into
    // rectangles on the way, top to bottom. Every rectangle painted and sent
    // costs a fixed amount on top of its pixels, and a rotated row of text
    // changes short spans in many rows, with gaps: a span joins the
    // rectangle above it while the rectangle holds no more than kJoinWaste
    // pixels outside the spans.
    rects_.clear();
    QRect box;
    long inBox = 0; // pixels of the spans in it
    const std::ptrdiff_t rasterStride = raster.BytesPerLine();
    const std::ptrdiff_t displayStride = image_.bytesPerLine();
    const uchar *displayBits = std::as_const(image_).bits();
    for (const rotation::TRowSpan &d : dirty_) {
        const int y = d.Row;
        const int end = std::min(d.Right, raster.Width());
        if (y >= raster.Height() || d.Left >= end)
            continue;
        const std::uint8_t *now = raster.Bits() + y * rasterStride;
        const QRgb *shown = reinterpret_cast<const QRgb *>(displayBits + y * displayStride);
        const int left = FirstDifference(now, shown, d.Left, end);
        if (left == end)
            continue;
        const int right = LastDifference(now, shown, left, end) + 1;
        TakeOver(y, left, right);

        const QRect span(left, y, right - left, 1);
        if (!box.isNull()) {
            const QRect joined = box | span;
            if (Area(joined) - (inBox + span.width()) <= kJoinWaste) {
                box = joined;
                inBox += span.width();
                continue;
            }
            rects_.append(box);
        }
        box = span;
        inBox = span.width();
    }
    if (!box.isNull())
        rects_.append(box);
    // Each rectangle has rows of its own, top to bottom: already the banded
    // form a region keeps.
    QRegion changed;
    changed.setRects(rects_.constData(), static_cast<int>(rects_.size()));
    return changed;
}

// Pixels [left, right) of row y are converted into the display copy.
void TDisplayCopy::TakeOver(int y, int left, int right)
{
    const std::uint8_t *src =
        surface_.Bitmap.Bits() + static_cast<std::ptrdiff_t>(y) * surface_.Bitmap.BytesPerLine();
    QRgb *dst = reinterpret_cast<QRgb *>(image_.bits() + static_cast<std::ptrdiff_t>(y) * image_.bytesPerLine());
    int x = left;
#ifdef ROTATION_FOUR_AT_A_TIME
    if (kFourAtATime)
        x = ConvertFour(src, dst, left, right);
#endif
    for (; x < right; ++x)
        dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
}
