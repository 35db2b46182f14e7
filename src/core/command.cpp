#include "command.h"

#include "angletext.h"

namespace rotation {

double DegreesToRadians(double degrees)
{
    return StoreDouble(Mul(Mul(kPi, degrees), kOneOver180));
}

void RunRotation(TDrawingSurface &s, std::string_view entryText, TCommandHost &host,
                 TScanObserver *observer)
{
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
    s.RotationMatrix(M, radians);

    host.ScanStarting();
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

// The scan exactly as the command is written: every pixel is read through
// the row access, and every non-white one is carried into the world, rotated
// and plotted. A plot onto a pixel not yet visited is found again later in
// the scan and rotated once more.
template <class Observer>
void Scan(TDrawingSurface &s, const TMatrix3 &M, TCommandHost &host, Observer obs)
{
    const int height = s.ImageHeight();
    for (int row = 0; row < height; ++row) {
        const int width = s.ImageWidth();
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
        host.RowFinished(row);
    }
}

} // namespace

void ScanAndRotate(TDrawingSurface &s, const TMatrix3 &M, TCommandHost &host, TScanObserver *observer)
{
    if (observer)
        Scan(s, M, host, TForwardObserver{*observer});
    else
        Scan(s, M, host, TNoObserver{});
}

} // namespace rotation
