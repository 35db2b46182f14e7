#include "command.h"

#include "angletext.h"
#include "inversescan.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace rotation {

double DegreesToRadians(double degrees)
{
    static const Extended pi = Extended::FromBits(kPiBits);
    static const Extended oneOver180 = Extended::FromBits(kOneOver180Bits);
    return StoreDouble(Mul(Mul(pi, degrees), oneOver180));
}

void RunRotation(TDrawingSurface &s, std::string_view entryText, TCommandHost &host,
                 TScanObserver *observer, TScanMethod method)
{
    // Before anything is touched: the arithmetic must be set up as the
    // program set it at its start.
    CheckFloatingPointMode();

    // 1. The failure position of the conversion is ignored; a bad text is
    // no error. An angle beyond the double range fails here, before the
    // picture is touched.
    const double degrees = StoreDouble(ConvertAngleText(entryText).Value);

    s.XMin = kWorldXMin;
    s.XMax = kWorldXMax;
    s.YMax = kWorldYMax;
    s.ClearImage(255, 255, 255);
    // YMin keeps the picture's aspect: the difference, times the height,
    // divided by the width, subtracted from YMax, each step extended.
    s.YMin = StoreDouble(
        Sub(s.YMax, Div(Mul(Sub(s.XMax, s.XMin), s.ImageHeight()), s.ImageWidth())));
    s.SetWorldWindow(s.XMin, s.XMax, s.YMin, s.YMax);
    s.Canvas.PenWidth = 1;

    host.TextOut(s.WorldToPixelX(kFirstLineX), s.WorldToPixelY(kFirstLineY), kFirstLine);
    host.TextOut(s.WorldToPixelX(kSecondLineX), s.WorldToPixelY(kSecondLineY), kSecondLine);

    // The one place where messages get through: the text is painted, and a
    // queued "Draw", "Font" or "Exit" runs here, nested.
    host.ProcessMessages();

    const double radians = DegreesToRadians(degrees);
    TMatrix3 M;
    // The inverse scan turns every pixel back: the matrix of the negated
    // angle, with the same errors.
    s.RotationMatrix(M, method == TScanMethod::Inverse ? -radians : radians);

    host.ScanStarting();
    if (method == TScanMethod::Inverse)
        InverseScan(s, M, host, observer);
    else
        ScanAndRotate(s, M, host, observer);
}

namespace {

// Stands in for an observer when nobody watches; compiles away.
struct TNoObserver {
    static constexpr bool kWatches = false;
    void Rotating(TPoint) {}
    void Plotted(TPoint, bool, bool) {}
};

struct TForwardObserver {
    static constexpr bool kWatches = true;
    TScanObserver &to;
    void Rotating(TPoint p) { to.Rotating(p); }
    void Plotted(TPoint t, bool inside, bool wasNonWhite) { to.Plotted(t, inside, wasNonWhite); }
};

// Tells the observer where the point about to be plotted lands, and what was
// there; leaves the surface's fields as they were.
template <class Observer>
void Watch(TDrawingSurface &s, Observer &obs)
{
    const TPoint target{s.WorldToPixelX(s.TargetPoint.x), s.WorldToPixelY(s.TargetPoint.y)};
    const bool inside =
        target.X >= 0 && target.X < s.ImageWidth() && target.Y >= 0 && target.Y < s.ImageHeight();
    bool wasNonWhite = false;
    if (inside) {
        const std::uint8_t *p = s.Bitmap.ScanLine(target.Y) + 3 * static_cast<std::ptrdiff_t>(target.X);
        wasNonWhite = p[0] < 255 || p[1] < 255 || p[2] < 255;
    }
    obs.Plotted(target, inside, wasNonWhite);
}

// One row of the scan exactly as the command is written: every pixel is read
// through the row access, and every non-white one is carried into the world,
// rotated and plotted. A plot onto a pixel not yet visited is found again
// later in the scan and rotated once more.
template <class Observer>
void ScanRow(TDrawingSurface &s, const TMatrix3 &M, int row, int width, Observer &obs)
{
    for (int column = 0; column < width; ++column) {
        s.GetPixelRGB(TPoint{column, row}, s.Red, s.Green, s.Blue);
        if (s.Red < 255 || s.Green < 255 || s.Blue < 255) {
            obs.Rotating(TPoint{column, row});
            s.SourcePoint.x = s.PixelToWorldX(column);
            s.SourcePoint.y = s.PixelToWorldY(row);
            s.VectorTimesMatrix(s.SourcePoint, M, s.TargetPoint);
            if constexpr (Observer::kWatches)
                Watch(s, obs);
            s.PlotWorldPoint(s.TargetPoint, kPlotRed, kPlotGreen, kPlotBlue);
        }
    }
}

template <class Observer>
void Scan(TDrawingSurface &s, const TMatrix3 &M, TCommandHost &host, Observer obs)
{
    const int height = s.ImageHeight();
    for (int row = 0; row < height; ++row) {
        ScanRow(s, M, row, s.ImageWidth(), obs);
        host.RowFinished(row);
    }
}

// ---------------------------------------------------------------------------
// The scan without an observer, the one the program runs. It leaves exactly
// what the row-by-row scan above leaves: the same picture, the same fields
// after every row, the same error at the same pixel. What it saves:
//
// - White pixels are passed over 8 at a time. A white pixel's read only sets
//   Red, Green, Blue and LinePtr, which the next read overwrites; the last
//   pixel of a row is the read that stays, so it is set up at the row's end.
//   Rows are read afresh after every plot, so plots ahead of the scan are
//   found as before.
// - The world x of a column is worked out by PixelToWorldX the first time a
//   non-white pixel of that column comes up, so an error of the mapping comes
//   at the same pixel as before; with it the first step of each product sum
//   (x times matrix row 0, stored to double). The world y is worked out once
//   a row, at its first non-white pixel.
// - The rest of the product and the plot's mapping are done inline on the
//   extended values, without checks, where no check can fire: with finite
//   doubles in, no product or sum overflows the extended range and none is
//   NaN, so the only possible fault is an overflow in a store to double; an
//   infinite step stays infinite through the finite ones after it, so the
//   fault shows as an infinity in the finished component. A pixel where
//   anything is not finite takes the checked calls instead, from the start
//   of the product, so that the fault is raised at its own step with the
//   fields as the checked calls leave them. The plot's rounding raises its
//   own error, as in PlotWorldPoint.
//
// The host runs between rows and may change anything, so every cached value
// is checked against the fields and the matrix at the start of each row.

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameMatrix(const TMatrix3 &a, const TMatrix3 &b)
{
    return std::memcmp(a.M, b.M, sizeof a.M) == 0;
}

bool AllFinite(const TMatrix3 &M)
{
    for (const auto &row : M.M)
        for (double v : row)
            if (!std::isfinite(v))
                return false;
    return true;
}

// Whether all 24 bytes (8 pixels) from p are 0xFF.
inline bool EightWhite(const std::uint8_t *p)
{
    std::uint64_t a, b, c;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    std::memcpy(&c, p + 16, 8);
    return (a & b & c) == ~std::uint64_t{0};
}

inline bool White(const std::uint8_t *p)
{
    return (p[0] & p[1] & p[2]) == 0xFF;
}

// The first column from `column` on whose pixel is not white, or width.
inline int NextNonWhite(const std::uint8_t *line, int column, int width)
{
    while (column + 8 <= width && EightWhite(line + 3 * static_cast<std::ptrdiff_t>(column)))
        column += 8;
    while (column < width && White(line + 3 * static_cast<std::ptrdiff_t>(column)))
        ++column;
    return column;
}

class TFastScan {
public:
    TFastScan(TDrawingSurface &s, const TMatrix3 &M) : s_(s), M_(M), matrix_(M) {}

    void Run(TCommandHost &host)
    {
        const int height = s_.ImageHeight();
        for (int row = 0; row < height; ++row) {
            const int width = s_.ImageWidth();
            // The fast row reads the bytes the row access would read only
            // where they lie inside the raster's row.
            if (width > s_.Bitmap.Width()) {
                TNoObserver none;
                ScanRow(s_, M_, row, width, none);
            } else if (width > 0) {
                Row(row, width);
            }
            host.RowFinished(row);
        }
    }

private:
    struct TColumn {
        bool known = false;  // x (and a, where fast) worked out
        bool fast = false;   // x finite and the matrix finite
        double x = 0;
        double a[3] = {};    // x * M[0][k], stored to double as the first step of the sum
    };

    // Drops every cached column when the world x mapping or the matrix
    // changed since they were worked out, and makes room for `width`.
    void Revalidate(int width)
    {
        const bool same = SameBits(scaleX_, s_.ScaleX) && SameBits(shiftX_, s_.ShiftX) &&
                          SameMatrix(matrix_, M_);
        if (!same) {
            scaleX_ = s_.ScaleX;
            shiftX_ = s_.ShiftX;
            matrix_ = M_;
            for (TColumn &c : columns_)
                c.known = false;
        }
        matrixFinite_ = AllFinite(matrix_);
        if (columns_.size() < static_cast<std::size_t>(width))
            columns_.resize(static_cast<std::size_t>(width));
    }

    const TColumn &Column(int column)
    {
        TColumn &c = columns_[static_cast<std::size_t>(column)];
        if (!c.known) {
            c.x = s_.PixelToWorldX(column); // raises here, as the plain scan would
            c.fast = matrixFinite_ && std::isfinite(c.x);
            if (c.fast)
                for (int k = 0; k < 3; ++k)
                    c.a[k] = RoundToDouble(Add(0.0, Mul(c.x, matrix_.M[0][k])));
            c.known = true;
        }
        return c;
    }

    void Row(int row, int width)
    {
        Revalidate(width);
        // The row access of the first read: rejects a row outside the raster
        // before anything is read, as GetPixelRGB would.
        std::uint8_t *const line = s_.Bitmap.ScanLine(row);
        const int imageWidth = s_.ImageWidth();
        const int imageHeight = s_.ImageHeight();

        bool haveY = false;
        bool fastRow = false;
        bool plusZeroTail = false; // z * M[2][k] is +0 for every k
        Extended tail[3] = {};
        double y = 0;

        int column = 0;
        bool lastWasRead = false; // the row's last pixel was handled as non-white
        for (;;) {
            column = NextNonWhite(line, column, width);
            if (column == width)
                break;
            const std::uint8_t *p = line + 3 * static_cast<std::ptrdiff_t>(column);
            s_.LinePtr = line;
            s_.Blue = p[0];
            s_.Green = p[1];
            s_.Red = p[2];

            const TColumn &c = Column(column);
            s_.SourcePoint.x = c.x;
            if (!haveY) {
                y = s_.PixelToWorldY(row);
                haveY = true;
                const double z = s_.SourcePoint.z;
                fastRow = matrixFinite_ && std::isfinite(y) && std::isfinite(z) &&
                          std::isfinite(s_.ScaleX) && std::isfinite(s_.ShiftX) &&
                          std::isfinite(s_.ScaleY) && std::isfinite(s_.ShiftY);
                if (fastRow) {
                    plusZeroTail = true;
                    for (int k = 0; k < 3; ++k) {
                        tail[k] = Mul(z, matrix_.M[2][k]);
                        plusZeroTail = plusZeroTail && IsZero(tail[k]) && !SignBit(tail[k]);
                    }
                }
            }
            s_.SourcePoint.y = y;

            if (fastRow && c.fast) {
                // The second step of each sum, y * M[1][k] added to the first.
                const double t0 = RoundToDouble(Add(c.a[0], Mul(y, matrix_.M[1][0])));
                const double t1 = RoundToDouble(Add(c.a[1], Mul(y, matrix_.M[1][1])));
                const double t2 = RoundToDouble(Add(c.a[2], Mul(y, matrix_.M[1][2])));
                // The third, z * M[2][k]: for the program's matrix and z = 0
                // it is +0, and t + 0 is t but for -0 (which an underflow
                // can give), which becomes +0, in double as in extended.
                double o0, o1, o2;
                if (plusZeroTail) {
                    o0 = t0 + 0.0;
                    o1 = t1 + 0.0;
                    o2 = t2 + 0.0;
                } else {
                    o0 = RoundToDouble(Add(t0, tail[0]));
                    o1 = RoundToDouble(Add(t1, tail[1]));
                    o2 = RoundToDouble(Add(t2, tail[2]));
                }
                if (std::isfinite(o0) && std::isfinite(o1) && std::isfinite(o2)) {
                    s_.TargetPoint.x = o0;
                    s_.TargetPoint.y = o1;
                    s_.TargetPoint.z = o2;
                    const std::int32_t X = RoundToInt32(Add(Mul(s_.ScaleX, o0), s_.ShiftX));
                    const std::int32_t Y = RoundToInt32(Sub(s_.ShiftY, Mul(s_.ScaleY, o1)));
                    if (X >= 0 && X < imageWidth && Y >= 0 && Y < imageHeight)
                        s_.PutPixelRGB(TPoint{X, Y}, kPlotRed, kPlotGreen, kPlotBlue);
                    lastWasRead = column == width - 1;
                    ++column;
                    continue;
                }
            }
            s_.VectorTimesMatrix(s_.SourcePoint, M_, s_.TargetPoint);
            s_.PlotWorldPoint(s_.TargetPoint, kPlotRed, kPlotGreen, kPlotBlue);
            lastWasRead = column == width - 1;
            ++column;
        }
        if (!lastWasRead) {
            // The row's last read was of a white pixel.
            s_.LinePtr = line;
            s_.Red = s_.Green = s_.Blue = 255;
        }
    }

    TDrawingSurface &s_;
    const TMatrix3 &M_;
    TMatrix3 matrix_;       // the matrix the cached columns were worked out with
    bool matrixFinite_ = false;
    double scaleX_ = 0;     // the mapping they were worked out with
    double shiftX_ = 0;
    std::vector<TColumn> columns_;
};

} // namespace

void ScanAndRotate(TDrawingSurface &s, const TMatrix3 &M, TCommandHost &host, TScanObserver *observer)
{
    if (observer)
        Scan(s, M, host, TForwardObserver{*observer});
    else
        TFastScan(s, M).Run(host);
}

} // namespace rotation
