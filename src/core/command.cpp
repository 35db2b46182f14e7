#include "core/command.h"

#include "core/angletext.h"
#include "core/forwardscan.h"
#include "core/inversescan.h"

#include <cstring>
#include <stdexcept>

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

TScanPlan PrepareScan(TDrawingSurface &s, std::string_view entryText, TCommandHost &host, TScanMethod method,
                      const TRaster *start)
{
    // Before anything is touched: the arithmetic must be set up as the
    // program set it at its start.
    CheckFloatingPointMode();

    // The failure position of the conversion is ignored: a bad text is no
    // error, and the angle is what the conversion made of it (angletext.h).
    // An angle beyond the double range fails here, before the picture is
    // touched. The conversion to radians cannot fail for a double.
    TRotationAngle angle;
    const TAngleText read = ConvertAngleText(entryText);
    angle.Degrees = StoreDouble(read.Value);
    angle.EntryIsNumber = read.Ok;
    angle.Radians = DegreesToRadians(angle.Degrees);
    host.AngleRead(angle);
    return PrepareScanAt(s, angle, host, method, start);
}

TScanPlan PrepareScanAt(TDrawingSurface &s, const TRotationAngle &angle, TCommandHost &host, TScanMethod method,
                        const TRaster *start)
{
    TScanPlan plan;
    plan.Method = method;
    plan.Angle = angle;

    s.XMin = kWorldXMin;
    s.XMax = kWorldXMax;
    s.YMax = kWorldYMax;
    s.ClearImage(255, 255, 255);
    // YMin keeps the picture's aspect: the difference, times the height,
    // divided by the width, subtracted from YMax, each step extended.
    s.YMin = StoreDouble(Sub(s.YMax, Div(Mul(Sub(s.XMax, s.XMin), s.ImageHeight()), s.ImageWidth())));
    s.SetWorldWindow(s.XMin, s.XMax, s.YMin, s.YMax);
    s.Canvas.PenWidth = 1;

    // The positions are worked out with a start picture too: the same steps.
    const int firstX = s.WorldToPixelX(kFirstLineX);
    const int firstY = s.WorldToPixelY(kFirstLineY);
    if (!start)
        host.TextOut(firstX, firstY, kFirstLine);
    const int secondX = s.WorldToPixelX(kSecondLineX);
    const int secondY = s.WorldToPixelY(kSecondLineY);
    if (!start)
        host.TextOut(secondX, secondY, kSecondLine);

    // The one place where messages get through: the text is painted, and a
    // queued "Draw", "Font" or "Exit" runs here, nested.
    host.ProcessMessages();
    if (start) {
        if (start->Width() != s.Bitmap.Width() || start->Height() != s.Bitmap.Height())
            throw std::invalid_argument("the start picture is not of the picture's size");
        std::memcpy(s.Bitmap.Bits(), start->Bits(), start->SizeInBytes());
    }

    MethodOf(method).Prepare(s, plan);
    return plan;
}

TMatrix3 PrepareRotation(TDrawingSurface &s, std::string_view entryText, TCommandHost &host, TScanMethod method)
{
    return PrepareScan(s, entryText, host, method).Matrix;
}

void ScanPlanRows(TDrawingSurface &s, TScanPlan &plan, int firstRow, int endRow, TCommandHost &host,
                  TScanObserver *observer)
{
    MethodOf(plan.Method).Rows(s, plan, firstRow, endRow, host, observer);
}

void RunRotation(TDrawingSurface &s, std::string_view entryText, TCommandHost &host, TScanObserver *observer,
                 TScanMethod method, const TRaster *start)
{
    TScanPlan plan = PrepareScan(s, entryText, host, method, start);
    host.ScanStarting(plan.Matrix);
    if (method == TScanMethod::Forward) {
        // The program's scan as it always ran: over the height it has now.
        ScanAndRotate(s, plan.Matrix, host, observer);
        return;
    }
    ScanPlanRows(s, plan, 0, s.ImageHeight(), host, observer);
}

} // namespace rotation
