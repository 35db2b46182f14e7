// The program's scan as it is worded, call for call: the model that the
// fast scan (forwardscan.h) and its history (scanhistory.h) are checked
// against.
#pragma once

#include "core/command.h"
#include "fakehost.h"

#include <cstdint>

namespace rotation::testing {

inline constexpr bool IsPlotColour(const std::uint8_t *p)
{
    return p[0] == kPlotBlue && p[1] == kPlotGreen && p[2] == kPlotRed;
}

// The plain scan of forwardscan.h, call for call, telling the observer (if
// any) of each rotation and of where each point lands, as the command does
// for the renderer's figures. Counts the reads of pixels in the plot colour,
// which no starting picture of the tests holds: those are copies being
// rotated again.
inline int ReferenceScan(TDrawingSurface &s, const TMatrix3 &M, TCommandHost &host,
                         TScanObserver *observer = nullptr)
{
    int rescans = 0;
    const int height = s.ImageHeight();
    for (int row = 0; row < height; ++row) {
        const int width = s.ImageWidth();
        for (int column = 0; column < width; ++column) {
            s.GetPixelRGB(TPoint{column, row}, s.Red, s.Green, s.Blue);
            if (s.Red < 255 || s.Green < 255 || s.Blue < 255) {
                rescans += s.Red == kPlotRed && s.Green == kPlotGreen && s.Blue == kPlotBlue;
                if (observer)
                    observer->Rotating(TPoint{column, row});
                s.SourcePoint.x = s.PixelToWorldX(column);
                s.SourcePoint.y = s.PixelToWorldY(row);
                s.VectorTimesMatrix(s.SourcePoint, M, s.TargetPoint);
                if (observer) {
                    const TPoint t{s.WorldToPixelX(s.TargetPoint.x), s.WorldToPixelY(s.TargetPoint.y)};
                    const bool inside = t.X >= 0 && t.X < s.ImageWidth() && t.Y >= 0 && t.Y < s.ImageHeight();
                    bool ink = false;
                    if (inside) {
                        const std::uint8_t *p = s.Bitmap.ScanLine(t.Y) + 3 * static_cast<std::ptrdiff_t>(t.X);
                        ink = p[0] < 255 || p[1] < 255 || p[2] < 255;
                    }
                    observer->Plotted(t, inside, ink);
                }
                s.PlotWorldPoint(s.TargetPoint, kPlotRed, kPlotGreen, kPlotBlue);
            }
        }
        host.RowFinished(row);
    }
    return rescans;
}

// The picture as the command has it when the scan starts: the program's world
// window and its two lines of text (as the fake host draws them).
inline TDrawingSurface ProgramPicture()
{
    TDrawingSurface s;
    s.SetDrawingSize(500, 500);
    s.Canvas.Font = StartupTextFont();
    rotation::testing::FakeHost host(s);
    TDrawingSurface atScan;
    host.onScanStart = [&] { atScan = s; };
    RunRotation(s, "180", host); // the copy falls outside; only the snapshot matters
    return atScan;
}

} // namespace rotation::testing
