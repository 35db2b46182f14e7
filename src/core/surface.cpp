#include "core/surface.h"

#include <algorithm>
#include <cmath>

namespace rotation {

TFontDesc StartupTextFont()
{
    TFontDesc f;
    f.Name = "Times New Roman";
    f.Charset = kEastEuropeCharset;
    f.Color = clBlack;
    f.Height = 100;
    return f;
}

void TDrawingSurface::SetDrawingSize(int W, int H)
{
    Bitmap.SetSize(W, H);
    imageWidth_ = Bitmap.Width();
    imageHeight_ = Bitmap.Height();
    dirtyRows_.assign(static_cast<std::size_t>(imageHeight_), DirtyColumns{});
    MarkAllDirty();
}

void TDrawingSurface::ClearImage(std::uint8_t R, std::uint8_t G, std::uint8_t B)
{
    const TColor colour = RGBToColor(R, G, B);
    Canvas.PenColor = colour;
    Canvas.BrushColor = colour;
    Bitmap.Fill(R, G, B);
    MarkAllDirty();
    if (listener_.listener)
        listener_.listener->PictureInvalidated();
}

void TDrawingSurface::SetWorldWindow(double xMin, double xMax, double yMin, double yMax)
{
    // Each field is stored as soon as its step succeeds; ShiftX and ShiftY
    // use the scales as stored (doubles), not the extended quotients.
    ScaleX = StoreDouble(Div(imageWidth_, Sub(xMax, xMin)));
    ScaleY = StoreDouble(Div(imageHeight_, Sub(yMax, yMin)));
    ShiftX = StoreDouble(Mul(-Extended(xMin), ScaleX));
    ShiftY = StoreDouble(Mul(yMax, ScaleY));
}

// The product stays extended before the addition: 156.25 * 0.2 + 31.25 is
// 62.5000000000000017 and so column 63, where a product rounded to double
// first would give exactly 62.5 and column 62.
std::int32_t TDrawingSurface::WorldToPixelX(double x) const
{
    return RoundToInt32(UnroundedPixelX(x));
}

std::int32_t TDrawingSurface::WorldToPixelY(double y) const
{
    return RoundToInt32(UnroundedPixelY(y));
}

Extended TDrawingSurface::UnroundedPixelX(double x) const
{
    return Add(Mul(ScaleX, x), ShiftX);
}

Extended TDrawingSurface::UnroundedPixelY(double y) const
{
    return Sub(ShiftY, Mul(ScaleY, y));
}

double TDrawingSurface::PixelToWorldX(std::int32_t column) const
{
    return StoreDouble(Div(Sub(column, ShiftX), ScaleX));
}

double TDrawingSurface::PixelToWorldY(std::int32_t row) const
{
    return StoreDouble(Div(Sub(ShiftY, row), ScaleY));
}

void TDrawingSurface::GetPixelRGB(TPoint P, std::uint8_t &R, std::uint8_t &G, std::uint8_t &B)
{
    std::uint8_t *row = Bitmap.ScanLine(P.Y);
    LinePtr = row;
    const std::uint8_t *p = row + 3 * static_cast<std::ptrdiff_t>(P.X);
    // Blue first, red last: one variable passed for all three ends up red.
    B = p[0];
    G = p[1];
    R = p[2];
}

void TDrawingSurface::PlotWorldPoint(TVector3 V, std::uint8_t R, std::uint8_t G, std::uint8_t B)
{
    // Both coordinates are mapped before the clip test, so a point beyond
    // the int32 range fails instead of being dropped.
    const std::int32_t X = WorldToPixelX(V.x);
    const std::int32_t Y = WorldToPixelY(V.y);
    if (X < 0 || X >= imageWidth_ || Y < 0 || Y >= imageHeight_)
        return;
    PutPixelRGB(TPoint{X, Y}, R, G, B);
}

void TDrawingSurface::RotationMatrix(TMatrix3 &M, double a) const
{
    if (std::isinf(a))
        RaiseMathError(MathFault::InvalidOperation);
    double s = 0;
    double c = 0;
    // From 2^63 on the program takes both as 0, as the x87 unit's sine and
    // cosine give up on reducing such an argument. Below it both are the
    // correctly rounded extended values, rounded to double as they are stored.
    if (!(std::fabs(a) >= kTrigArgumentLimit)) {
        s = StoreDouble(Sine(a));
        c = StoreDouble(Cosine(a));
    }
    M[0][0] = c;
    M[0][1] = s;
    M[0][2] = 0;
    M[1][0] = -s;
    M[1][1] = c;
    M[1][2] = 0;
    M[2][0] = 0;
    M[2][1] = 0;
    M[2][2] = 1;
}

void TDrawingSurface::VectorTimesMatrix(TVector3 V, TMatrix3 M, TVector3 &Out) const
{
    // V and M are private copies, so Out may be the caller's V. Every sum is
    // rounded to double as it is stored back into Out[k].
    Out = TVector3{};
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            Out[k] = StoreDouble(Add(Out[k], Mul(V[j], M[j][k])));
}

TPixelRect TDrawingSurface::ForgetDirty()
{
    TPixelRect r = dirty_;
    if (r.Left < 0)
        r.Left = 0;
    if (r.Top < 0)
        r.Top = 0;
    if (r.Right > imageWidth_)
        r.Right = imageWidth_;
    if (r.Bottom > imageHeight_)
        r.Bottom = imageHeight_;
    const int rows = static_cast<int>(dirtyRows_.size());
    for (int y = std::max(dirty_.Top, 0); y < std::min(dirty_.Bottom, rows); ++y)
        dirtyRows_[static_cast<std::size_t>(y)] = DirtyColumns{};
    dirty_ = kNothingDirty;
    return r;
}

TPixelRect TDrawingSurface::TakeDirtyRect()
{
    const TPixelRect r = ForgetDirty();
    if (r.IsEmpty())
        return TPixelRect{};
    return r;
}

void TDrawingSurface::TakeDirtySpans(std::vector<TRowSpan> &spans)
{
    // One pass over the rows in the box: each is read, then forgotten.
    spans.clear();
    const int rows = static_cast<int>(dirtyRows_.size());
    for (int y = std::max(dirty_.Top, 0); y < std::min(dirty_.Bottom, rows); ++y) {
        DirtyColumns &row = dirtyRows_[static_cast<std::size_t>(y)];
        const int left = std::max(row.Left, 0);
        const int right = std::min(row.Right, imageWidth_);
        if (left < right)
            spans.push_back(TRowSpan{y, left, right});
        row = DirtyColumns{};
    }
    dirty_ = kNothingDirty;
}

void TDrawingSurface::MarkAllDirty()
{
    dirty_ = TPixelRect{0, 0, imageWidth_, imageHeight_};
    for (DirtyColumns &row : dirtyRows_)
        row = DirtyColumns{0, imageWidth_};
}

} // namespace rotation
