// Why one pixel of the finished picture is what it is, with the numbers that
// decided it: the explanation that the renderer prints (--explain), and that
// the program and the page show under the pointer.
//
// A pixel that the scan wrote is explained by its chain of copies (from the
// scan's own history, scanhistory.h): for each link the source pixel, its
// world point, the point turned by the angle, the two pixel coordinates
// before rounding and their rounding to the pixel. A pixel that the scan
// left alone is explained by where it comes from under the exact rotation:
// its world point turned back by the angle falls on a source pixel; where
// that source was not white before the scan, an exact rotation would paint
// the pixel (as the inverse scan does), and the pixel is a hole: the scan
// carries every source forward to the pixel nearest its rotated point, and
// no source's point rounds to this one. The explanation then shows where
// that source and the 3 x 3 around it really land.
//
// Every number is worked out by the drawing surface's own operations
// (PixelToWorldX/Y, VectorTimesMatrix, the rounding of WorldToPixelX/Y), on
// the build's arithmetic, so it is the number the scan used, to the bit.
#pragma once

#include "core/fpu.h"
#include "core/scanhistory.h"
#include "core/surface.h"

#include <string>
#include <vector>

namespace rotation {

// One point carried from a pixel through the world and back to a pixel.
struct TCarriedPoint {
    TPoint From;        // the pixel it starts at
    double WorldX = 0;  // PixelToWorldX(From.X)
    double WorldY = 0;  // PixelToWorldY(From.Y)
    double TurnedX = 0; // the world point times the matrix
    double TurnedY = 0;
    Extended PixelX = Extended(0.0); // the turned point's pixel coordinates before rounding
    Extended PixelY = Extended(0.0);
    TPoint To;         // rounded to the nearest, ties to even
    bool TieX = false; // PixelX was halfway between two columns
    bool TieY = false;
    bool Inside = false; // To lies in the picture (never after a fault)
    // How far the steps got: the world point, the turned point, the pixel.
    // A fault on the way stops them, with its message in Fault (the scan's
    // own, which ended the scan there).
    enum { kNone, kWorld, kTurned, kRounded };
    int Steps = kNone;
    std::string Fault;
};

// The point of pixel `from` (its third component z) carried by M as the
// scan carries it, step by step, noting ties; a fault keeps the steps before
// it, with the scan's message.
TCarriedPoint Carry(const TDrawingSurface &surface, TPoint from, const TMatrix3 &M, double z);

// What put a pixel's colour there.
enum class TPixelOrigin {
    Clearing, // white before the scan (the clearing, or the picture started from), and nothing since
    Start,    // the text (or the picture the scan started from), never written
    Scan,     // written by the scan
};

struct TPixelExplanation {
    TPoint Pixel;
    TRGB Colour;
    TPixelOrigin Origin = TPixelOrigin::Clearing;
    // Every write, in scan order: the sources whose point landed here.
    std::vector<TPoint> Writers;
    // The chain of copies, last write first; its length is the generation.
    std::vector<TCarriedPoint> Chain;
    // The scan read this pixel as non-white and carried its own point on.
    bool Rotated = false;
    TCarriedPoint OwnPoint; // where its point went, when Rotated

    // The pixel's world point turned back by the angle, to the pixel the
    // inverse scan reads for it; Covered when that pixel lies in the picture
    // and was not white before the scan.
    TCarriedPoint TurnedBack;
    bool Covered = false;
    // Covered, yet no write: a hole in the rotated copy.
    bool Hole = false;
    // For a hole, where the source (TurnedBack.To) and the 3 x 3 around it
    // really land, row by row; those the scan did not rotate (white, or
    // outside the picture) are left out.
    std::vector<TCarriedPoint> Around;

    int Generation() const { return static_cast<int>(Chain.size()); }
};

// What the explanation needs to know of the run besides the pictures.
struct TRunFacts {
    double Degrees = 0;       // the angle as the entry was read
    double Radians = 0;       // and in radians, as the command made of it
    bool ScanStarted = false; // the history is of a scan that made this picture (M its matrix)
    bool FromPicture = false; // the scan started from a picture of one's own, not the text
    // When the last "Draw" failed: its error message, and whether it failed
    // before its own scan (the picture then is what it left before the
    // error, or what the scan before it left).
    std::string Failure;
    bool FailedBeforeScan = false;
};

class TPixelExplainer {
public:
    // `surface` holds the picture as the scan left it and the world window it
    // ran with; `before` the picture just before the scan; M the scan's
    // matrix; `history` the scan's record. All must outlive the explainer.
    TPixelExplainer(const TDrawingSurface &surface, const TRaster &before, const TMatrix3 &M,
                    const TScanHistory &history, TRunFacts facts);

    TPixelExplanation Explain(TPoint pixel) const;

    // The source's point carried forward by the matrix, as the scan carries it.
    TCarriedPoint CarryForward(TPoint source) const;
    // The pixel's point turned back by the angle, as the inverse scan turns it.
    TCarriedPoint TurnBack(TPoint pixel) const;
    // A pixel that no write reached but that the exact rotation covers.
    bool IsHole(TPoint pixel) const;
    long CountHoles() const;
    // The holes in rows [firstRow, endRow) only: the count in parts, for a
    // caller that shows something between them (the page).
    long CountHoles(int firstRow, int endRow) const;

    // Every rotated point of a source that lands in `area` (or within a pixel
    // of it), in scan order: the dots of a magnified view.
    std::vector<TCarriedPoint> PointsNear(TPixelRect area) const;

    const TRunFacts &Facts() const { return facts_; }
    const TScanHistory &History() const { return history_; }
    const TDrawingSurface &Surface() const { return surface_; }

private:
    const TDrawingSurface &surface_;
    const TRaster &before_;
    const TMatrix3 &M_;
    // The inverse scan's matrix, of the negated angle; none where the angle
    // gives no matrix (the command failed before its scan).
    bool turns_ = false;
    TMatrix3 back_;
    const TScanHistory &history_;
    TRunFacts facts_;
    std::vector<bool> written_; // a pixel a bit: some write reached it
    bool Written(TPoint pixel) const
    {
        return written_[static_cast<std::size_t>(pixel.Y) * history_.Width() + pixel.X];
    }
};

// The matrix that turns a point back by the angle: the inverse scan's,
// RotationMatrix of the negated angle in radians (the command's, not
// converted again). Raises as the command would.
TMatrix3 TurnBackMatrix(const TDrawingSurface &surface, double radians);
// Whether the exact rotation covers the pixel: its world point turned back
// by `back` falls on a pixel that was not white in `before` (the pixels the
// inverse scan paints). A fault on the way leaves it uncovered.
bool CoveredByTheRotation(const TDrawingSurface &surface, const TMatrix3 &back, const TRaster &before,
                          TPoint pixel);

// A pixel whose channels are all this or more, but not all 255, looks white
// and is not: the explanation and its views say so.
inline constexpr std::uint8_t kNearlyWhite = 235;
inline bool IsNearlyWhitePixel(const std::uint8_t *bgr)
{
    return !IsWhitePixel(bgr) && bgr[0] >= kNearlyWhite && bgr[1] >= kNearlyWhite && bgr[2] >= kNearlyWhite;
}

} // namespace rotation
