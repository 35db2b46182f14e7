#include "core/bilinearscan.h"

#include "core/command.h"
#include "core/ink.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace rotation {

namespace {

// The floor of v: the nearest integer, one less where that lies above v.
// Beyond the int32 range the rounding raises, as WorldToPixelX does.
std::int64_t Floor(Extended v)
{
    const std::int32_t r = RoundToInt32(v);
    return Extended(r) > v ? std::int64_t(r) - 1 : std::int64_t(r);
}

int InkAt(const TRaster &before, std::int64_t x, std::int64_t y)
{
    if (x < 0 || y < 0 || x >= before.Width() || y >= before.Height())
        return 0;
    return InkOf(before.ScanLine(static_cast<int>(y)) + 3 * static_cast<std::ptrdiff_t>(x));
}

// The coverage and its level of the point (px, py), whose sources from
// (x0, y0) on hold the inks out.Ink, and, where `weights`, the four weights.
// Fractions in [0, 1] and inks up to 255 can raise no fault: the unchecked
// operations, the same roundings.
void Weigh(Extended px, Extended py, std::int64_t x0, std::int64_t y0, TBilinearPixel &out, bool weights)
{
    // Both fractions are exact: an integer taken from a value at most one
    // away from it.
    const Extended fx = px - Extended(static_cast<double>(x0));
    const Extended fy = py - Extended(static_cast<double>(y0));
    const Extended gx = Extended(1) - fx;
    const Extended gy = Extended(1) - fy;
    if (weights) {
        out.Weight[0][0] = gx * gy;
        out.Weight[0][1] = fx * gy;
        out.Weight[1][0] = gx * fy;
        out.Weight[1][1] = fx * fy;
    }
    const Extended top = gx * Extended(out.Ink[0][0]) + fx * Extended(out.Ink[0][1]);
    const Extended bottom = gx * Extended(out.Ink[1][0]) + fx * Extended(out.Ink[1][1]);
    out.Coverage = (gy * top + fy * bottom) / Extended(255);
    out.Level = CoverageLevel(out.Coverage);
}

// The inks of (x0, y0) to (x0 + 1, y0 + 1), 0 outside the picture; false
// where all four are white.
bool ReadInks(const TRaster &before, std::int64_t x0, std::int64_t y0, int (&ink)[2][2])
{
    bool any = false;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            ink[j][i] = InkAt(before, x0 + i, y0 + j);
            any = any || ink[j][i] != 0;
        }
    return any;
}

void Paint(TDrawingSurface &s, const TRaster &before, TPoint target, std::int32_t level)
{
    std::uint8_t bgr[3];
    BlendDarkRed(before.ScanLine(target.Y) + 3 * static_cast<std::ptrdiff_t>(target.X), level, bgr);
    s.PutPixelRGB(target, bgr[2], bgr[1], bgr[0]);
}

} // namespace

TBilinearPixel ExplainBilinearPixel(const TDrawingSurface &s, const TRaster &before, const TMatrix3 &M,
                                    TPoint pixel)
{
    TBilinearPixel out;
    out.World = TVector3{s.PixelToWorldX(pixel.X), s.PixelToWorldY(pixel.Y), 0};
    s.VectorTimesMatrix(out.World, M, out.Turned);
    out.PixelX = s.UnroundedPixelX(out.Turned.x);
    out.PixelY = s.UnroundedPixelY(out.Turned.y);
    const std::int64_t x0 = Floor(out.PixelX);
    const std::int64_t y0 = Floor(out.PixelY);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            out.Source[j][i] = TPoint{static_cast<std::int32_t>(x0 + i), static_cast<std::int32_t>(y0 + j)};
    // The weights also where all four are white, for the explanation to
    // show; the coverage is then 0, as the scan has it.
    ReadInks(before, x0, y0, out.Ink);
    Weigh(out.PixelX, out.PixelY, x0, y0, out, true);
    return out;
}

namespace {

// out[i] |= in[i] for n bytes, eight at a time.
void OrInto(std::uint8_t *out, const std::uint8_t *in, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t a;
        std::uint64_t b;
        std::memcpy(&a, out + i, 8);
        std::memcpy(&b, in + i, 8);
        a |= b;
        std::memcpy(out + i, &a, 8);
    }
    for (; i < n; ++i)
        out[i] |= in[i];
}

// Where the ink is near: for every (a, b) from (-2, -2) to (W, H), whether
// any pixel in columns a - 1 .. a + 2 and rows b - 1 .. b + 2 holds ink. A
// point whose floor is (a, b) to within one pixel has its four sources in
// that block, so where it is white the scan need not work the point out
// exactly: its coverage is 0.
class TNearInk {
public:
    explicit TNearInk(const TRaster &r) : width_(r.Width()), height_(r.Height()), stride_(r.Width() + 3)
    {
        const int W = width_;
        const int H = height_;
        // Along the rows first, then down the columns: across row y, at
        // a + 2, is whether any of the pixels a - 1 .. a + 2 of row y holds
        // ink. A near row takes four across rows, kept in a ring of four.
        const std::size_t stride = static_cast<std::size_t>(stride_);
        std::vector<std::uint8_t> across(4 * stride, 0);
        std::vector<std::uint8_t> ink(static_cast<std::size_t>(W) + 6, 0); // 3 white either side
        const auto acrossRow = [&](int y) { return &across[static_cast<std::size_t>(y & 3) * stride]; };
        const auto fillAcross = [&](int y) {
            const std::uint8_t *line = r.ScanLine(y);
            for (int x = 0; x < W; ++x)
                ink[static_cast<std::size_t>(x) + 3] = !IsWhitePixel(line + 3 * x);
            std::uint8_t *out = acrossRow(y);
            const std::uint8_t *f = ink.data() + 3; // f[x] for x from -3 on
            for (int a = -2; a <= W; ++a)
                out[a + 2] = f[a - 1] | f[a] | f[a + 1] | f[a + 2];
        };
        near_.assign(stride * static_cast<std::size_t>(H + 3), 0);
        if (H > 0)
            fillAcross(0);
        for (int b = -2; b <= H; ++b) {
            // Rows b - 1 .. b + 2: the last is new, the others are still in
            // the ring.
            if (b + 2 >= 1 && b + 2 < H)
                fillAcross(b + 2);
            std::uint8_t *out = &near_[static_cast<std::size_t>(b + 2) * stride];
            for (int y = std::max(b - 1, 0); y <= std::min(b + 2, H - 1); ++y)
                OrInto(out, acrossRow(y), stride);
        }
    }

    // Whether a point at about (px, py), within a quarter of a pixel, surely
    // has four white sources (outside the picture included). Only for the
    // points of a row whose line the caller found within 2^29 of the
    // picture: finite, and far inside the int32 range.
    bool SurelyWhite(double px, double py) const
    {
        // Beyond 8 pixels out the point is far outside; within, the floor
        // is the truncation of the point moved 8 to the right and down.
        if (!(px > -8 && py > -8 && px < width_ + 8 && py < height_ + 8))
            return true;
        const int a = static_cast<int>(px + 8) - 8;
        const int b = static_cast<int>(py + 8) - 8;
        if (a < -2 || b < -2 || a > width_ || b > height_)
            return true;
        return near_[static_cast<std::size_t>(b + 2) * static_cast<std::size_t>(stride_) +
                     static_cast<std::size_t>(a + 2)] == 0;
    }

private:
    int width_;
    int height_;
    int stride_;
    std::vector<std::uint8_t> near_;
};

// The columns of a row whose turned-back points can lie near the picture:
// along a row the point moves on a straight line, from p0 at the first
// column to p1 at the last, so [from, to) is narrowed to the columns where
// that coordinate lies within (-3, size + 2), a pixel wider than the near
// table reaches (the points of the columns lie on the line to far better
// than a pixel), and widened by a column each way. For lines within 2^29
// of the picture only.
void KeepColumnsInside(double p0, double p1, int width, int size, int &from, int &to)
{
    const double low = -3;
    const double high = size + 2.0;
    const double step = (p1 - p0) / (width - 1);
    if (step == 0) {
        if (!(p0 > low && p0 < high))
            to = from;
        return;
    }
    // p0 + c * step inside (low, high)
    const double c1 = (low - p0) / step;
    const double c2 = (high - p0) / step;
    // Held to [0, width] before the conversion: a line that barely slopes
    // (360 degrees, say) puts the bounds far beyond the int range.
    const auto held = [width](double c) { return std::min(std::max(c, 0.0), double(width)); };
    const double first = held(std::floor(std::min(c1, c2)) - 1);
    const double last = held(std::ceil(std::max(c1, c2)) + 2);
    from = std::max(from, static_cast<int>(first));
    to = std::min(to, static_cast<int>(last));
    if (to < from)
        to = from;
}

} // namespace

struct TBilinearPass::TTables {
    explicit TTables(const TRaster &before) : near(before) {}
    TNearInk near;
};

// VectorTimesMatrix of (x, y, 0), taken apart: each component is x * M[0][k]
// stored, plus y * M[1][k], stored (the first sum, 0 plus the product, and
// the last, plus 0 * M[2][k], change no value). The column terms are worked
// out once a pass, the row terms once a row: the same bits as the whole
// product at every pixel, without a division at every pixel.
TBilinearPass::TBilinearPass(const TDrawingSurface &s, const TRaster &before, const TMatrix3 &M, bool nearInk)
    : M_(M), tables_(nearInk ? std::make_shared<const TTables>(before) : nullptr)
{
    const int width = s.ImageWidth();
    columnX_.resize(static_cast<std::size_t>(width));
    columnY_.resize(static_cast<std::size_t>(width));
    for (int column = 0; column < width; ++column) {
        const double x = s.PixelToWorldX(column);
        columnX_[static_cast<std::size_t>(column)] = StoreDouble(Mul(x, M[0][0]));
        columnY_[static_cast<std::size_t>(column)] = StoreDouble(Mul(x, M[0][1]));
    }
    // The same in plain doubles, in pixel coordinates, for the estimate.
    nearScaleX_ = s.ScaleX;
    nearScaleY_ = s.ScaleY;
    nearColumnX_.resize(static_cast<std::size_t>(width));
    nearColumnY_.resize(static_cast<std::size_t>(width));
    for (std::size_t c = 0; c < static_cast<std::size_t>(width); ++c) {
        nearColumnX_[c] = s.ScaleX * columnX_[c] + s.ShiftX;
        nearColumnY_[c] = s.ShiftY - s.ScaleY * columnY_[c];
    }
}

template <class Visit>
void TBilinearPass::ForEachInked(const TDrawingSurface &s, const TRaster &before, int firstRow, int endRow,
                                 TCommandHost *host, Visit &&visit) const
{
    const int width = static_cast<int>(columnX_.size());
    // UnroundedPixelX and UnroundedPixelY, inline: the product stays
    // extended before the sum.
    const Extended scaleX(s.ScaleX);
    const Extended shiftX(s.ShiftX);
    const Extended scaleY(s.ScaleY);
    const Extended shiftY(s.ShiftY);
    TBilinearPixel p;
    for (int row = firstRow; row < endRow; ++row) {
        const double y = s.PixelToWorldY(row);
        const Extended rowX = Mul(y, M_[1][0]);
        const Extended rowY = Mul(y, M_[1][1]);
        // The same point in plain doubles, good to far better than a
        // quarter of a pixel: only to pass over the pixels far from ink.
        const double nearX = nearScaleX_ * (y * M_[1][0]);
        const double nearY = -nearScaleY_ * (y * M_[1][1]);
        int from = 0;
        int to = width;
        bool estimate = false;
        if (width > 1) {
            const std::size_t last = static_cast<std::size_t>(width - 1);
            const double x0 = nearColumnX_[0] + nearX;
            const double x1 = nearColumnX_[last] + nearX;
            const double y0 = nearColumnY_[0] + nearY;
            const double y1 = nearColumnY_[last] + nearY;
            constexpr double kFar = 536870912.0; // 2^29
            estimate =
                std::fabs(x0) < kFar && std::fabs(x1) < kFar && std::fabs(y0) < kFar && std::fabs(y1) < kFar;
            if (estimate) {
                KeepColumnsInside(x0, x1, width, s.ImageWidth(), from, to);
                KeepColumnsInside(y0, y1, width, s.ImageHeight(), from, to);
            }
        }
        for (int column = from; column < to; ++column) {
            const std::size_t c = static_cast<std::size_t>(column);
            if (estimate && tables_ && tables_->near.SurelyWhite(nearColumnX_[c] + nearX, nearColumnY_[c] + nearY))
                continue;
            const double tx = StoreDouble(Add(columnX_[c], rowX));
            const double ty = StoreDouble(Add(columnY_[c], rowY));
            const Extended px = Add(Mul(scaleX, tx), shiftX);
            const Extended py = Sub(shiftY, Mul(scaleY, ty));
            const std::int64_t x0 = Floor(px);
            const std::int64_t y0 = Floor(py);
            if (!ReadInks(before, x0, y0, p.Ink))
                continue;
            Weigh(px, py, x0, y0, p, false);
            visit(column, row, p);
        }
        if (host)
            host->RowFinished(row);
    }
}

void TBilinearPass::PaintRows(TDrawingSurface &s, const TRaster &before, int firstRow, int endRow,
                              TCommandHost *host) const
{
    ForEachInked(s, before, firstRow, endRow, host, [&s, &before](int column, int row, const TBilinearPixel &p) {
        if (p.Level != 0)
            Paint(s, before, TPoint{column, row}, p.Level);
    });
}

std::vector<double> TBilinearPass::Coverage(const TDrawingSurface &s, const TRaster &before) const
{
    const std::size_t width = columnX_.size();
    std::vector<double> out(width * static_cast<std::size_t>(s.ImageHeight()), 0.0);
    ForEachInked(s, before, 0, s.ImageHeight(), nullptr,
                 [&out, width](int column, int row, const TBilinearPixel &p) {
                     out[static_cast<std::size_t>(row) * width + static_cast<std::size_t>(column)] =
                         StoreDouble(p.Coverage);
                 });
    return out;
}

void BilinearRows(TDrawingSurface &s, const TRaster &before, const TMatrix3 &M, int firstRow, int endRow)
{
    TBilinearPass(s, before, M, false).PaintRows(s, before, firstRow, endRow);
}

void BilinearScan(TDrawingSurface &s, const TMatrix3 &M, TCommandHost &host)
{
    const TRaster before = s.Bitmap;
    TBilinearPass(s, before, M).PaintRows(s, before, 0, s.ImageHeight(), &host);
}

} // namespace rotation
