#include "core/command.h"

#include "core/angletext.h"
#include "core/forwardscan.h"
#include "core/inversescan.h"

namespace rotation {

std::string ErrorBoxText(std::string_view message)
{
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

double DegreesToRadians(double degrees)
{
    static const Extended pi = Extended::FromBits(kPiBits);
    static const Extended oneOver180 = Extended::FromBits(kOneOver180Bits);
    return StoreDouble(Mul(Mul(pi, degrees), oneOver180));
}

TMatrix3 PrepareRotation(TDrawingSurface &s, std::string_view entryText, TCommandHost &host, TScanMethod method)
{
    // Before anything is touched: the arithmetic must be set up as the
    // program set it at its start.
    CheckFloatingPointMode();

    // The failure position of the conversion is ignored: a bad text is no
    // error, and the angle is what the conversion made of it (angletext.h).
    // An angle beyond the double range fails here, before the picture is
    // touched.
    const double degrees = StoreDouble(ConvertAngleText(entryText).Value);

    s.XMin = kWorldXMin;
    s.XMax = kWorldXMax;
    s.YMax = kWorldYMax;
    s.ClearImage(255, 255, 255);
    // YMin keeps the picture's aspect: the difference, times the height,
    // divided by the width, subtracted from YMax, each step extended.
    s.YMin = StoreDouble(Sub(s.YMax, Div(Mul(Sub(s.XMax, s.XMin), s.ImageHeight()), s.ImageWidth())));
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
    return M;
}

void RunRotation(TDrawingSurface &s, std::string_view entryText, TCommandHost &host, TScanObserver *observer,
                 TScanMethod method)
{
    const TMatrix3 M = PrepareRotation(s, entryText, host, method);
    host.ScanStarting(M);
    if (method == TScanMethod::Inverse)
        InverseScan(s, M, host, observer);
    else
        ScanAndRotate(s, M, host, observer);
}

} // namespace rotation
