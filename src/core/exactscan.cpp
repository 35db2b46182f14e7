#include "core/exactscan.h"

#include "core/command.h"
#include "core/ink.h"

#include <utility>

namespace rotation {

namespace {

// A convex polygon in coordinates relative to a pixel: a rotated unit square
// cut by at most four grid lines has at most eight corners. C[0] holds the
// x coordinates, C[1] the y coordinates.
struct TPolygon {
    static constexpr int kMaxCorners = 12;
    Extended C[2][kMaxCorners];
    int Count = 0;

    void Add(Extended x, Extended y)
    {
        C[0][Count] = x;
        C[1][Count] = y;
        ++Count;
    }
};

// The clipping works on values of a few units that it has checked itself
// (no division by a zero difference: a crossing is computed only between
// corners strictly on either side of the line), so it uses the unchecked
// operations: the same roundings, without the fault tests.

// Cuts p by the line where the coordinate Axis (0 for x, 1 for y) equals
// `at`: `low` gets the part at or below it, `high` the part at or above it.
// A corner on the line goes to both; a crossing is the corner's coordinate
// plus the fraction of the edge times the edge's run in the other one.
template <int Axis>
void Cut(const TPolygon &p, Extended at, TPolygon &low, TPolygon &high)
{
    constexpr int Other = 1 - Axis;
    int nLow = 0;
    int nHigh = 0;
    for (int i = 0; i < p.Count; ++i) {
        const int n = i + 1 == p.Count ? 0 : i + 1;
        const Extended ca = p.C[Axis][i];
        const Extended cb = p.C[Axis][n];
        const Extended oa = p.C[Other][i];
        if (ca <= at) {
            low.C[Axis][nLow] = ca;
            low.C[Other][nLow++] = oa;
        }
        if (ca >= at) {
            high.C[Axis][nHigh] = ca;
            high.C[Other][nHigh++] = oa;
        }
        if ((ca < at && cb > at) || (ca > at && cb < at)) {
            const Extended other = oa + (at - ca) / (cb - ca) * (p.C[Other][n] - oa);
            low.C[Axis][nLow] = at;
            low.C[Other][nLow++] = other;
            high.C[Axis][nHigh] = at;
            high.C[Other][nHigh++] = other;
        }
    }
    low.Count = nLow;
    high.Count = nHigh;
}

// The shoelace formula: half the sum of the cross products of successive
// corners, taken positive whichever way the corners run.
Extended Area(const TPolygon &p)
{
    if (p.Count < 3)
        return Extended(0);
    Extended twice(0);
    for (int i = 0; i < p.Count; ++i) {
        const int n = i + 1 == p.Count ? 0 : i + 1;
        twice = twice + (p.C[0][i] * p.C[1][n] - p.C[0][n] * p.C[1][i]);
    }
    const Extended a = twice * Extended(0.5);
    return a < Extended(0) ? -a : a;
}

std::int32_t Floor(Extended v)
{
    const std::int32_t r = RoundToInt32(v);
    return Extended(r) > v ? r - 1 : r;
}

// Hands every piece of the rotated square (qx, qy) (corners in pixel
// coordinates, in order round it) that lies over a pixel of the W x H
// picture to sink(tx, ty, area); where `only`, only for squares whose
// bounding box holds that pixel (the same pieces, to the bit). The square
// is taken relative to the pixel at its bounding box's top left, cut into
// columns along x = k + 1/2, and each column into cells along y = k + 1/2.
template <class Sink>
void ClipSquare(const Extended (&qx)[4], const Extended (&qy)[4], int W, int H, const TPoint *only,
                TPolygon (&buffers)[5], Sink &&sink)
{
    Extended minX = qx[0], maxX = qx[0], minY = qy[0], maxY = qy[0];
    for (int i = 1; i < 4; ++i) {
        minX = qx[i] < minX ? qx[i] : minX;
        maxX = qx[i] > maxX ? qx[i] : maxX;
        minY = qy[i] < minY ? qy[i] : minY;
        maxY = qy[i] > maxY ? qy[i] : maxY;
    }
    const Extended half(0.5);
    if (maxX <= Extended(-0.5) || maxY <= Extended(-0.5) || minX >= Extended(W - 0.5) || minY >= Extended(H - 0.5))
        return;
    const std::int32_t bx = Floor(minX + half);
    const std::int32_t ex = Floor(maxX + half);
    const std::int32_t by = Floor(minY + half);
    const std::int32_t ey = Floor(maxY + half);
    if (only && (only->X < bx || only->X > ex || only->Y < by || only->Y > ey))
        return;
    // Each cut leaves its two parts in spare polygons and the pointers
    // change places: no polygon is copied. The five are the caller's, set
    // up once for all squares.
    buffers[0].Count = 0;
    TPolygon *rest = &buffers[0];
    TPolygon *spare = &buffers[1];
    for (int i = 0; i < 4; ++i)
        rest->Add(qx[i] - Extended(bx), qy[i] - Extended(by));
    // A remainder of fewer than three corners has no area, nor has any
    // piece cut from it.
    for (std::int32_t kx = 0; bx + kx <= ex && bx + kx < W && rest->Count >= 3; ++kx) {
        TPolygon *column = rest;
        TPolygon *columnSpare = &buffers[2];
        if (bx + kx < ex) {
            Cut<0>(*rest, Extended(kx) + half, buffers[2], *spare);
            std::swap(rest, spare);
            column = &buffers[2];
            columnSpare = &buffers[3];
        }
        if (bx + kx < 0)
            continue;
        TPolygon *cellSpare = &buffers[4];
        for (std::int32_t ky = 0; by + ky <= ey && by + ky < H && column->Count >= 3; ++ky) {
            const TPolygon *cell = column;
            if (by + ky < ey) {
                Cut<1>(*column, Extended(ky) + half, *cellSpare, *columnSpare);
                cell = cellSpare;
                std::swap(column, columnSpare);
            }
            if (by + ky < 0)
                continue;
            const Extended area = Area(*cell);
            if (area > Extended(0))
                sink(bx + kx, by + ky, area);
        }
    }
}

bool RowHasInk(const TRaster &r, int y)
{
    const std::uint8_t *p = r.ScanLine(y);
    for (int x = 0; x < r.Width(); ++x)
        if (!IsWhitePixel(p + 3 * x))
            return true;
    return false;
}

// Every share of every inked source (or only those over the pixel `only`),
// in row order of the sources:
// sink(source x, source y, ink, ink share, target x, target y, area).
//
// A corner (px, py) is u = px - ShiftX, v = ShiftY - py from the world
// origin in pixels (x to the right, y up); the matrix takes the world point
// (u / ScaleX, v / ScaleY) to one whose pixel offsets are
//   u' = M[0][0] u + (M[1][0] r) v,   v' = (M[0][1] / r) u + M[1][1] v
// with r = ScaleX / ScaleY, and the corner lands at (ShiftX + u',
// ShiftY - v'). Each corner is worked out once, from its column's terms
// and its row's, so that neighbouring squares share their corners to the
// bit and tile the plane as the pixels do.
template <class Sink>
void ForEachShare(const TDrawingSurface &s, const TRaster &before, const TMatrix3 &M, const TPoint *only,
                  Sink &&sink)
{
    const int W = before.Width();
    const int H = before.Height();
    const Extended shiftX(s.ShiftX);
    const Extended shiftY(s.ShiftY);
    const Extended ratio = Div(s.ScaleX, s.ScaleY);
    const Extended b = Mul(M[1][0], ratio);
    const Extended c = Div(M[0][1], ratio);
    const Extended half(0.5);
    std::vector<Extended> columnA(static_cast<std::size_t>(W) + 1);
    std::vector<Extended> columnC(static_cast<std::size_t>(W) + 1);
    for (int i = 0; i <= W; ++i) {
        const Extended u = Sub(Sub(Extended(i), half), shiftX);
        columnA[static_cast<std::size_t>(i)] = Mul(M[0][0], u);
        columnC[static_cast<std::size_t>(i)] = Mul(c, u);
    }
    // Two rows of corners: the top and the bottom of the source row.
    std::vector<Extended> cornerX[2], cornerY[2];
    int cornerRow[2] = {-1, -1};
    for (auto &v : cornerX)
        v.resize(static_cast<std::size_t>(W) + 1);
    for (auto &v : cornerY)
        v.resize(static_cast<std::size_t>(W) + 1);
    const auto corners = [&](int j) -> int {
        const int slot = j & 1;
        if (cornerRow[slot] != j) {
            const Extended v = Sub(shiftY, Sub(Extended(j), half));
            const Extended rowB = Mul(b, v);
            const Extended rowD = Mul(M[1][1], v);
            for (int i = 0; i <= W; ++i) {
                cornerX[slot][static_cast<std::size_t>(i)] =
                    Add(shiftX, Add(columnA[static_cast<std::size_t>(i)], rowB));
                cornerY[slot][static_cast<std::size_t>(i)] =
                    Sub(shiftY, Add(columnC[static_cast<std::size_t>(i)], rowD));
            }
            cornerRow[slot] = j;
        }
        return slot;
    };
    // A source's share of ink, ink / 255, for each of the 256 inks: worked
    // out once rather than for every source.
    Extended shares[256];
    for (int ink = 0; ink < 256; ++ink)
        shares[ink] = Div(Extended(ink), Extended(255));
    TPolygon buffers[5];
    for (int Y = 0; Y < H; ++Y) {
        if (!RowHasInk(before, Y))
            continue;
        const int top = corners(Y);
        const int bottom = corners(Y + 1);
        const std::uint8_t *line = before.ScanLine(Y);
        for (int X = 0; X < W; ++X) {
            const int ink = InkOf(line + 3 * X);
            if (ink == 0)
                continue;
            const std::size_t l = static_cast<std::size_t>(X);
            const Extended qx[4] = {cornerX[top][l], cornerX[top][l + 1], cornerX[bottom][l + 1],
                                    cornerX[bottom][l]};
            const Extended qy[4] = {cornerY[top][l], cornerY[top][l + 1], cornerY[bottom][l + 1],
                                    cornerY[bottom][l]};
            const Extended share = shares[ink];
            ClipSquare(qx, qy, W, H, only, buffers,
                       [&](int tx, int ty, Extended area) { sink(X, Y, ink, share, tx, ty, area); });
        }
    }
}

// A share added to a pixel's sum: the ink share times the area, added in
// extended, the sum stored to double. Unchecked: the share and the area are
// in [0, 1] and a pixel's sum a few units at most, so no step can fault.
double AddShare(double sum, Extended share, Extended area)
{
    return RoundToDouble(Extended(sum) + share * area);
}

} // namespace

TExactCoverage ExactCoverage(const TDrawingSurface &s, const TRaster &before, const TMatrix3 &M)
{
    TExactCoverage out;
    out.Width = before.Width();
    out.Height = before.Height();
    out.Ink.assign(static_cast<std::size_t>(out.Width) * static_cast<std::size_t>(out.Height), 0.0);
    ForEachShare(s, before, M, nullptr, [&out](int, int, int, Extended share, int tx, int ty, Extended area) {
        double &sum = out.Ink[static_cast<std::size_t>(ty) * static_cast<std::size_t>(out.Width) +
                              static_cast<std::size_t>(tx)];
        sum = AddShare(sum, share, area);
    });
    return out;
}

void ExactRows(TDrawingSurface &s, const TRaster &before, const TExactCoverage &coverage, int firstRow, int endRow)
{
    for (int row = firstRow; row < endRow; ++row) {
        const std::uint8_t *line = before.ScanLine(row);
        for (int column = 0; column < coverage.Width; ++column) {
            const double c = coverage.At(column, row);
            if (c == 0) // most of the picture: nothing landed there
                continue;
            const std::int32_t level = CoverageLevel(c);
            if (level == 0)
                continue;
            std::uint8_t bgr[3];
            BlendDarkRed(line + 3 * column, level, bgr);
            s.PutPixelRGB(TPoint{column, row}, bgr[2], bgr[1], bgr[0]);
        }
    }
}

void ExactScan(TDrawingSurface &s, const TMatrix3 &M, TCommandHost &host)
{
    const TRaster before = s.Bitmap;
    const TExactCoverage coverage = ExactCoverage(s, before, M);
    for (int row = 0; row < s.ImageHeight(); ++row) {
        ExactRows(s, before, coverage, row, row + 1);
        host.RowFinished(row);
    }
}

TExactPixel ExplainExactPixel(const TDrawingSurface &s, const TRaster &before, const TMatrix3 &M, TPoint pixel)
{
    TExactPixel out;
    ForEachShare(s, before, M, &pixel,
                 [&out, pixel](int x, int y, int ink, Extended share, int tx, int ty, Extended area) {
                     if (tx != pixel.X || ty != pixel.Y)
                         return;
                     out.Shares.push_back(TExactShare{TPoint{x, y}, ink, area});
                     out.Coverage = AddShare(out.Coverage, share, area);
                 });
    out.Level = CoverageLevel(out.Coverage);
    return out;
}

} // namespace rotation
