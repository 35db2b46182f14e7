#include "render/gifanimation.h"

#include "core/raster.h"
#include "qtsurface/rasterimage.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace rotation::render {

namespace {

int WriteToArray(GifFileType *gif, const GifByteType *data, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

// Blue, green, red bytes packed as 0xRRGGBB.
inline std::uint32_t Colour(const std::uint8_t *p)
{
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

inline bool SamePixel(const std::uint8_t *a, const std::uint8_t *b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// The colour table of one frame: every colour the frame needs, its index,
// and where there are too many, the nearest colour kept for each of the
// others.
class TPalette {
public:
    void Count(std::uint32_t colour)
    {
        if (colour == lastColour_ && lastCount_) {
            ++*lastCount_;
            return;
        }
        lastColour_ = colour;
        lastCount_ = &counts_[colour];
        ++*lastCount_;
    }
    bool Has(std::uint32_t colour) const { return counts_.count(colour) != 0; }
    int Colours() const { return static_cast<int>(counts_.size()); }

    // Gives every colour an index below `room`; keeps the most frequent
    // colours when there are more, the others mapped to the nearest kept.
    // Returns whether every colour kept its own entry.
    bool Assign(int room)
    {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> byCount(counts_.begin(), counts_.end());
        // most frequent first; equal counts by colour, so that the table
        // does not depend on the hash order
        std::sort(byCount.begin(), byCount.end(), [](const auto &a, const auto &b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
        const std::size_t kept = std::min(byCount.size(), static_cast<std::size_t>(room));
        table_.clear();
        index_.clear();
        index_.reserve(byCount.size());
        for (std::size_t i = 0; i < kept; ++i) {
            table_.push_back(byCount[i].first);
            index_[byCount[i].first] = static_cast<std::uint8_t>(i);
        }
        for (std::size_t i = kept; i < byCount.size(); ++i)
            index_[byCount[i].first] = Nearest(byCount[i].first);
        lastColour_ = ~std::uint32_t{0};
        return kept == byCount.size();
    }

    std::uint8_t IndexOf(std::uint32_t colour)
    {
        if (colour != lastColour_) {
            lastColour_ = colour;
            lastIndex_ = index_.at(colour);
        }
        return lastIndex_;
    }

    int Entries() const { return static_cast<int>(table_.size()); }

    // The giflib colour map: the entries, then `extra` more (black), the
    // whole a power of two of at least 2.
    ColorMapObject *Map(int extra) const
    {
        const int needed = std::max(2, Entries() + extra);
        int size = 2;
        while (size < needed)
            size *= 2;
        std::vector<GifColorType> colours(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
        for (std::size_t i = 0; i < table_.size(); ++i)
            colours[i] =
                GifColorType{static_cast<GifByteType>(table_[i] >> 16), static_cast<GifByteType>(table_[i] >> 8),
                             static_cast<GifByteType>(table_[i])};
        return GifMakeMapObject(size, colours.data());
    }

private:
    std::uint8_t Nearest(std::uint32_t colour) const
    {
        auto channel = [](std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
        long best = std::numeric_limits<long>::max();
        std::size_t bestIndex = 0;
        for (std::size_t i = 0; i < table_.size(); ++i) {
            long d = 0;
            for (int shift : {16, 8, 0}) {
                const long c = channel(colour, shift) - channel(table_[i], shift);
                d += c * c;
            }
            if (d < best) {
                best = d;
                bestIndex = i;
            }
        }
        return static_cast<std::uint8_t>(bestIndex);
    }

    std::unordered_map<std::uint32_t, std::uint32_t> counts_;
    std::unordered_map<std::uint32_t, std::uint8_t> index_;
    std::vector<std::uint32_t> table_;
    std::uint32_t lastColour_ = ~std::uint32_t{0};
    std::uint32_t *lastCount_ = nullptr;
    std::uint8_t lastIndex_ = 0;
};

} // namespace

TGifAnimation::TGifAnimation(int width, int height) : width_(width), height_(height)
{
    if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide) {
        Fail(QStringLiteral("a GIF picture is 1 to %1 pixels a side, not %2 x %3")
                 .arg(kLargestSide)
                 .arg(width)
                 .arg(height));
        return;
    }
    int error = 0;
    gif_ = EGifOpen(&out_, WriteToArray, &error);
    if (!gif_) {
        Fail(error);
        return;
    }
    EGifSetGifVersion(gif_, true);
    // No global colour table: every frame brings its own.
    if (EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) == GIF_ERROR) {
        Fail(gif_->Error);
        return;
    }
    if (!WriteLoopExtension())
        return;
    shown_.resize(static_cast<std::size_t>(width) * height * 3);
}

TGifAnimation::~TGifAnimation()
{
    if (gif_)
        EGifCloseFile(gif_, nullptr);
}

bool TGifAnimation::Fail(const QString &why)
{
    if (error_.isEmpty())
        error_ = why;
    finished_ = true;
    return false;
}

bool TGifAnimation::Fail(int gifError)
{
    const char *text = GifErrorString(gifError);
    return Fail(text ? QString::fromLatin1(text) : QStringLiteral("GIF error %1").arg(gifError));
}

// The application extension that makes players loop the animation for ever.
bool TGifAnimation::WriteLoopExtension()
{
    static const char kNetscape[] = "NETSCAPE2.0";
    static const GifByteType kForever[] = {1, 0, 0}; // sub-block 1: loop count 0
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 11, kNetscape) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 3, kForever) == GIF_ERROR || EGifPutExtensionTrailer(gif_) == GIF_ERROR)
        return Fail(gif_->Error);
    return true;
}

const std::uint8_t *TGifAnimation::Row(const QImage &picture, int y)
{
    if (picture.format() == QImage::Format_BGR888)
        return picture.constScanLine(y);
    row_.resize(static_cast<std::size_t>(width_) * 3);
    if (picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32) {
        const auto *p = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < width_; ++x) {
            row_[3 * x] = static_cast<std::uint8_t>(qBlue(p[x]));
            row_[3 * x + 1] = static_cast<std::uint8_t>(qGreen(p[x]));
            row_[3 * x + 2] = static_cast<std::uint8_t>(qRed(p[x]));
        }
        return row_.data();
    }
    const QImage line = picture.copy(0, y, width_, 1).convertToFormat(QImage::Format_BGR888);
    std::memcpy(row_.data(), line.constScanLine(0), row_.size());
    return row_.data();
}

bool TGifAnimation::AddFrame(const QImage &picture, int delay)
{
    if (finished_)
        return false;
    if (picture.width() != width_ || picture.height() != height_)
        return Fail(QStringLiteral("a %1 x %2 picture in a %3 x %4 animation")
                        .arg(picture.width())
                        .arg(picture.height())
                        .arg(width_)
                        .arg(height_));
    const std::size_t stride = static_cast<std::size_t>(width_) * 3;
    const bool first = frames_ == 0;

    // The box around what changed; the first picture is new everywhere.
    TBox box{width_, height_, 0, 0};
    if (first) {
        box = TBox{0, 0, width_, height_};
    } else {
        for (int y = 0; y < height_; ++y) {
            const std::uint8_t *now = Row(picture, y);
            const std::uint8_t *was = shown_.data() + y * stride;
            if (std::memcmp(now, was, stride) == 0)
                continue;
            int left = 0;
            while (SamePixel(now + 3 * left, was + 3 * left))
                ++left;
            int right = width_;
            while (SamePixel(now + 3 * (right - 1), was + 3 * (right - 1)))
                --right;
            box.Left = std::min(box.Left, left);
            box.Right = std::max(box.Right, right);
            box.Top = std::min(box.Top, y);
            box.Bottom = y + 1;
        }
        // Nothing changed: one transparent pixel carries the delay.
        if (box.Right <= box.Left)
            box = TBox{0, 0, 1, 1};
    }

    // The colours of the changed pixels; whether some pixels in the box
    // stay as they were, and whether those all have a colour of the
    // changed ones.
    TPalette palette;
    bool unchanged = false;
    bool unchangedInPalette = true;
    for (int y = box.Top; y < box.Bottom; ++y) {
        const std::uint8_t *now = Row(picture, y);
        const std::uint8_t *was = shown_.data() + y * stride;
        for (int x = box.Left; x < box.Right; ++x)
            if (first || !SamePixel(now + 3 * x, was + 3 * x))
                palette.Count(Colour(now + 3 * x));
            else
                unchanged = true;
    }
    if (unchanged && palette.Colours() == kMostColours) {
        for (int y = box.Top; y < box.Bottom && unchangedInPalette; ++y) {
            const std::uint8_t *now = Row(picture, y);
            for (int x = box.Left; x < box.Right; ++x)
                if (!palette.Has(Colour(now + 3 * x))) {
                    unchangedInPalette = false;
                    break;
                }
        }
    }
    // Unchanged pixels are transparent, which takes an entry, unless all
    // 256 entries are the changed colours and the unchanged pixels have
    // them too: then they are written as they are.
    const bool ownColours = unchanged && palette.Colours() == kMostColours && unchangedInPalette;
    const bool transparent = unchanged && !ownColours;
    if (!palette.Assign(transparent ? kMostColours - 1 : kMostColours))
        ++approximated_;
    const int transparentIndex = transparent ? palette.Entries() : NO_TRANSPARENT_COLOR;

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = std::clamp(delay, kShortestDelay, kLongestDelay);
    control.TransparentColor = transparentIndex;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR)
        return Fail(gif_->Error);

    ColorMapObject *map = palette.Map(transparent ? 1 : 0);
    if (!map)
        return Fail(E_GIF_ERR_NOT_ENOUGH_MEM);
    const int boxWidth = box.Right - box.Left;
    const int put = EGifPutImageDesc(gif_, box.Left, box.Top, boxWidth, box.Bottom - box.Top, false, map);
    GifFreeMapObject(map);
    if (put == GIF_ERROR)
        return Fail(gif_->Error);

    std::vector<GifPixelType> line(static_cast<std::size_t>(boxWidth));
    for (int y = box.Top; y < box.Bottom; ++y) {
        const std::uint8_t *now = Row(picture, y);
        std::uint8_t *was = shown_.data() + y * stride;
        for (int x = box.Left; x < box.Right; ++x) {
            const std::uint8_t *p = now + 3 * x;
            const bool same = !first && SamePixel(p, was + 3 * x);
            line[static_cast<std::size_t>(x - box.Left)] =
                same && transparent ? static_cast<GifPixelType>(transparentIndex) : palette.IndexOf(Colour(p));
        }
        std::memcpy(was + 3 * box.Left, now + 3 * box.Left, static_cast<std::size_t>(boxWidth) * 3);
        if (EGifPutLine(gif_, line.data(), boxWidth) == GIF_ERROR)
            return Fail(gif_->Error);
    }
    ++frames_;
    return true;
}

bool TGifAnimation::AddFrame(const TRaster &picture, int delay)
{
    return AddFrame(qt::ViewRaster(picture), delay);
}

QByteArray TGifAnimation::Finish()
{
    if (!finished_ && frames_ == 0)
        Fail(QStringLiteral("an animation without pictures"));
    finished_ = true;
    if (gif_) {
        int error = 0;
        const bool closed = EGifCloseFile(gif_, &error) != GIF_ERROR;
        gif_ = nullptr;
        if (!closed)
            Fail(error);
    }
    if (!error_.isEmpty())
        return QByteArray();
    return out_;
}

} // namespace rotation::render
