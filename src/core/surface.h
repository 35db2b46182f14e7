// The drawing surface: the state and the operations of the drawing window that
// need no window system. The window class derives from it, so that these are
// the window's own fields and methods.
//
// Arithmetic follows fpu.h: extended intermediates, doubles on store, pixel
// coordinates rounded straight from extended with ties to even. An operation
// that fails stores nothing of its failing step.
#pragma once

#include "core/fpu.h"
#include "core/raster.h"
#include "core/types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rotation {

// The canvas settings that the program sets and the text output reads.
struct TCanvasState {
    TColor PenColor = clBlack;
    TColor BrushColor = clWhite;
    int PenWidth = 1;
    TFontDesc Font;
};

// A rectangle of pixels, right and bottom exclusive; empty when Right <= Left.
struct TPixelRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
};

// The columns [Left, Right) of one row.
struct TRowSpan {
    int Row = 0;
    int Left = 0;
    int Right = 0;
};

// Told when the canvas changed the picture as a whole (the fill of
// ClearImage), so that the window can schedule a repaint. Pixel writes
// through PutPixelRGB tell nobody; they only widen the dirty rectangle.
class TPictureListener {
public:
    virtual void PictureInvalidated() = 0;

protected:
    ~TPictureListener() = default;
};

class TDrawingSurface {
public:
    // The fields of the drawing window, in declaration order. They start as
    // 0, 0.0 or null, as in the zero-filled window object.
    std::uint8_t *LinePtr = nullptr;
    double ScaleX = 0;
    double ScaleY = 0;
    double ShiftX = 0;
    double ShiftY = 0;
    TVector3 SourcePoint;
    TVector3 TargetPoint;
    double XMin = 0;
    double XMax = 0;
    double YMin = 0;
    double YMax = 0;
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;

    // The picture and its canvas.
    TRaster Bitmap;
    TCanvasState Canvas;

    // The size of the image control that shows the picture; the geometry
    // takes the picture's size from here, as the control follows the bitmap.
    int ImageWidth() const { return imageWidth_; }
    int ImageHeight() const { return imageHeight_; }

    // The raster part of sizing the picture: a W x H 24-bit bitmap, and the
    // image control of the same size.
    void SetDrawingSize(int W, int H);

    // Pen and brush take the colour (the brush is solid from then on) and
    // the whole picture is filled with it.
    void ClearImage(std::uint8_t R, std::uint8_t G, std::uint8_t B);

    // World window mapping.
    // The four values are taken as arguments and not stored.
    void SetWorldWindow(double xMin, double xMax, double yMin, double yMax);
    std::int32_t WorldToPixelX(double x) const;
    std::int32_t WorldToPixelY(double y) const;
    double PixelToWorldX(std::int32_t column) const;
    double PixelToWorldY(std::int32_t row) const;
    // The pixel coordinates of a world point before WorldToPixelX and
    // WorldToPixelY round them (to explain a rounding).
    Extended UnroundedPixelX(double x) const;
    Extended UnroundedPixelY(double y) const;

    // Pixel access by rows; the column is the caller's to keep in range.
    // The write is here in the header: the scan makes one for every pixel
    // it rotates, and a call for each cost a quarter of its time.
    void PutPixelRGB(TPoint P, std::uint8_t R, std::uint8_t G, std::uint8_t B)
    {
        std::uint8_t *row = Bitmap.ScanLine(P.Y);
        LinePtr = row;
        std::uint8_t *p = row + 3 * static_cast<std::ptrdiff_t>(P.X);
        p[0] = B;
        p[1] = G;
        p[2] = R;
        MarkDirty(P.X, P.Y);
    }
    void GetPixelRGB(TPoint P, std::uint8_t &R, std::uint8_t &G, std::uint8_t &B);
    void PlotWorldPoint(TVector3 V, std::uint8_t R, std::uint8_t G, std::uint8_t B);

    // Planar transforms; they use no field.
    void RotationMatrix(TMatrix3 &M, double a) const;
    void VectorTimesMatrix(TVector3 V, TMatrix3 M, TVector3 &Out) const;

    // What changed since the last take, then forgotten: the rectangle
    // around it, or row by row the span from the first to the last column
    // written (top to bottom, rows with nothing written left out). A rotated
    // row of text writes short spans in many rows; their box is mostly
    // pixels nobody touched.
    TPixelRect TakeDirtyRect();
    void TakeDirtySpans(std::vector<TRowSpan> &spans);
    void MarkAllDirty();

    // The listener belongs to the surface it was set on: a copy of the
    // surface (a picture to compare with, say) tells nobody, and a surface
    // assigned to keeps its own.
    void SetPictureListener(TPictureListener *listener) { listener_.listener = listener; }

protected:
    void MarkDirty(int x, int y)
    {
        if (x < dirty_.Left)
            dirty_.Left = x;
        if (x >= dirty_.Right)
            dirty_.Right = x + 1;
        if (y < dirty_.Top)
            dirty_.Top = y;
        if (y >= dirty_.Bottom)
            dirty_.Bottom = y + 1;
        if (static_cast<std::size_t>(y) < dirtyRows_.size()) {
            DirtyColumns &row = dirtyRows_[static_cast<std::size_t>(y)];
            if (x < row.Left)
                row.Left = x;
            if (x >= row.Right)
                row.Right = x + 1;
        }
    }

private:
    struct DirtyColumns {
        int Left = 0x7FFFFFFF;
        int Right = -1;
    };
    // The dirty box clipped to the image, and every row in it forgotten.
    TPixelRect ForgetDirty();

    int imageWidth_ = 0;
    int imageHeight_ = 0;
    // Nothing written: any write widens it to that pixel.
    static constexpr TPixelRect kNothingDirty{0x7FFFFFFF, 0x7FFFFFFF, -1, -1};
    TPixelRect dirty_ = kNothingDirty;
    std::vector<DirtyColumns> dirtyRows_; // one a row of the bitmap
    struct TListenerSlot {
        TListenerSlot() = default;
        TListenerSlot(const TListenerSlot &) {}
        TListenerSlot &operator=(const TListenerSlot &) { return *this; }
        TPictureListener *listener = nullptr;
    };
    TListenerSlot listener_;
};

// sin and cos of angles of this magnitude or more are taken as 0.
inline constexpr double kTrigArgumentLimit = 9223372036854775808.0; // 2^63

} // namespace rotation
