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
#include <utility>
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

// The magnified views of an explanation: the pixels within kViewRadius of a
// centre, 17 x 17, each drawn as a cell.
inline constexpr int kViewRadius = 8;
inline constexpr int kViewSide = 2 * kViewRadius + 1;

struct TMagnifiedView {
    TPoint Centre;                   // the pixel in the middle, framed
    std::vector<TCarriedPoint> Dots; // rotated points drawn where they lie
    std::vector<TPoint> Marked;      // the sources whose dots are drawn larger
    bool Cross = false;              // an exact point marked with a cross,
    double CrossX = 0;               // in pixel coordinates (a pixel's
    double CrossY = 0;               // centre is the whole number)
    std::string Caption;             // empty: no view
};

// How the views are painted, on every screen alike (the program's window,
// the renderer's picture, the page's panel): the colours, the marks' sizes
// in cells, and their pens' widths in device-independent pixels.
struct TViewStyle {
    TRGB Outside;       // a cell beyond the picture
    TRGB Grid;          // the lines between the cells
    TRGB Dot;           // a rotated point ...
    TRGB DotEdge;       // ... edged in this
    TRGB MarkedDot;     // one of the larger dots ...
    TRGB MarkedDotEdge; // ... edged in this
    TRGB Frame;         // around the view's centre ...
    TRGB FrameEdge;     // ... edged in this on both sides, to stand out on any colour
    TRGB Cross;         // the turned-back point
    TRGB Hatch;         // the lines over a nearly white cell
    double DotRadius;
    double MarkedDotRadius;
    double CrossArm; // from the cross's centre to the end of an arm, along each axis
    double DotEdgeWidth;
    double MarkedDotEdgeWidth;
    double FrameWidth; // and its edge one more on each side
    double CrossWidth;
};
inline constexpr TViewStyle kViewStyle{
    {228, 228, 228}, // Outside: light grey
    {170, 170, 170}, // Grid
    {0, 110, 255},   // Dot: blue,
    {255, 255, 255}, // edged in white
    {255, 210, 0},   // MarkedDot: yellow,
    {0, 0, 0},       // edged in black
    {0, 170, 60},    // Frame: green,
    {0, 0, 0},       // edged in black
    {230, 0, 230},   // Cross: magenta
    {120, 120, 120}, // Hatch
    0.17,            // DotRadius
    0.26,            // MarkedDotRadius
    0.35,            // CrossArm
    1,               // DotEdgeWidth
    1.5,             // MarkedDotEdgeWidth
    3,               // FrameWidth
    2.5,             // CrossWidth
};

// The two views of an explanation: the pixel with the rotated points around
// it (those that land on it, or for a hole those of the sources around the
// pixel it comes from, drawn larger); and the pixel of the last write's
// source, or for a hole the pixel the inverse scan reads, with the hole's
// own point turned back marked by a cross. The second has no caption for a
// pixel that neither the scan wrote nor turns back onto the picture.
std::pair<TMagnifiedView, TMagnifiedView> ExplanationViews(const TPixelExplainer &explainer,
                                                           const TPixelExplanation &explanation);

// What the marks of the views mean, in words.
struct TViewLegend {
    const char *Dot;         // a rotated point
    const char *MarkedDot;   // the larger ones
    const char *Frame;       // the framed pixel
    const char *Cross;       // the turned-back point
    const char *NearlyWhite; // a hatched cell
};
TViewLegend ViewLegend(const TPixelExplanation &explanation);

// What the explain window (the page's explain panel) is called, and what it
// says where there is no finished picture to explain.
inline constexpr char kExplainTitle[] = "Explain";
inline constexpr char kNothingDrawnYet[] = "Nothing is drawn yet: click \"Draw\", then a pixel of the picture.";
inline constexpr char kDrawRunning[] = "\"Draw\" is running: click a pixel once it is done.";
// The page: a picture of one's own opened since the last "Draw" is shown as
// it is, and no scan has made it yet.
inline constexpr char kPictureNotDrawnYet[] =
    "This picture is not drawn yet: click \"Draw\" to turn it, then a pixel of it.";

// The line above an explanation: "Pixel (150, 11), turned by 60°", or
// without the angle where no scan made the picture.
std::string ExplanationHeading(TPoint pixel, const TRunFacts &facts);

// The matrix that turns a point back by the angle: the inverse scan's,
// RotationMatrix of the negated angle in radians. Raises as the command would.
TMatrix3 TurnBackMatrix(const TDrawingSurface &surface, double degrees);
// Whether the exact rotation covers the pixel: its world point turned back
// by `back` falls on a pixel that was not white in `before` (the pixels the
// inverse scan paints). A fault on the way leaves it uncovered.
bool CoveredByTheRotation(const TDrawingSurface &surface, const TMatrix3 &back, const TRaster &before,
                          TPoint pixel);

// The explanation in three layers, the same in the renderer, the program and
// the page, each several lines ending in '\n':
// - the reason: what happened to the pixel in a few plain sentences, numbers
//   to two places at most, and a line for each term it uses (world point,
//   turned back, halfway);
// - the numbers: every step with its decimal values;
// - the bits: the same with the exact form of every value beside it (the
//   double's as %a writes it, the extended value's 80-bit image).
std::string ExplanationReason(const TPixelExplanation &e, const TRunFacts &facts);
// The numbers, and with `bits` the bits beside them.
std::string ExplanationText(const TPixelExplanation &e, const TRunFacts &facts, bool bits = true);
// The layers asked for, as every screen shows them: the reason, then under
// kNumbersHeading the numbers (with `bits`, the numbers and the bits).
inline constexpr char kNumbersHeading[] = "The numbers:";
std::string ExplanationLayers(const TPixelExplanation &e, const TRunFacts &facts, bool numbers, bool bits);
// The names of the two layers below the reason, for their switches.
inline constexpr char kShowNumbers[] = "Numbers";
inline constexpr char kShowBits[] = "Bits";

// The summary of a whole scan in words: pixels rotated, writes, writes
// outside, pixels written twice or more, copies of copies, holes.
std::string TotalsText(const TScanTotals &totals, long holes);

// A double as C's %a writes it, the same everywhere: "0x1.0c152382d7365p+0".
std::string HexText(double d);
// An extended value's 80-bit image: "0x4004A800000000000000" (sign and
// exponent, then the significand with its integer bit).
std::string BitsText(Extended v);
// A pixel whose channels are all this or more, but not all 255, looks white
// and is not: the explanation and its views say so.
inline constexpr std::uint8_t kNearlyWhite = 235;
inline bool IsNearlyWhitePixel(const std::uint8_t *bgr)
{
    return !IsWhitePixel(bgr) && bgr[0] >= kNearlyWhite && bgr[1] >= kNearlyWhite && bgr[2] >= kNearlyWhite;
}

// The significant digits an extended value is shown with: enough to tell
// any two apart.
inline constexpr int kExtendedDigits = 21;

} // namespace rotation
