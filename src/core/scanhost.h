// What a scan needs from outside and tells outside, below the command
// (command.h) and every scan method (scanmethod.h), so that the core's
// includes all point down: the host that shows the picture, the observer
// that counts, the colour of a plot and the angle as the command read it.
#pragma once

#include "core/types.h"

#include <cstdint>
#include <string>

namespace rotation {

// The angle of one "Draw", read once from the entry: in degrees as the entry
// converts (a double), and in radians as DegreesToRadians makes of it.
struct TRotationAngle {
    double Degrees = 0;
    double Radians = 0;
    // Whether the whole entry was a number; a text that is none counts as
    // what was read up to the first character that does not fit.
    bool EntryIsNumber = false;
};

// What the command needs from the window system.
class TCommandHost {
public:
    // Writes a line of text with the canvas font so that the top-left corner
    // of its first character cell is at pixel (X, Y), the cells filled with
    // the canvas brush colour. The text is UTF-8.
    virtual void TextOut(int X, int Y, const std::string &text) = 0;
    // Takes and handles every message pending now; may run the command again,
    // nested.
    virtual void ProcessMessages() = 0;
    // Shows the picture on the screen before returning; takes no message.
    virtual void RowFinished(int row) = 0;
    // Called with the scan's matrix once it is built, just before the first
    // row is read (for the inverse scan, the matrix that turns pixels back;
    // for the shears, the rotation's own).
    virtual void ScanStarting(const TMatrix3 &) {}
    // Called once the entry is read, before the picture is touched, with the
    // angle every later step uses: whoever needs the angle takes it here
    // instead of converting the entry again.
    virtual void AngleRead(const TRotationAngle &) {}

protected:
    ~TCommandHost() = default;
};

// Watches the scan pixel by pixel (for the renderer's figures); slower than
// the plain scan, used only when asked for.
class TScanObserver {
public:
    // A non-white pixel is about to be rotated.
    virtual void Rotating(TPoint source) = 0;
    // For the methods that turn pixels back: the pixel about to be plotted
    // takes its ink from `source` (no Rotating is heard for it).
    virtual void Reads(TPoint) {}
    // Its rotated point landed on `target`, which held a non-white pixel
    // before (`wasNonWhite`); or it fell outside the picture (`inside` false).
    virtual void Plotted(TPoint target, bool inside, bool wasNonWhite) = 0;

protected:
    ~TScanObserver() = default;
};

// The colour every scan paints its copy in: dark red.
inline constexpr std::uint8_t kPlotRed = 200;
inline constexpr std::uint8_t kPlotGreen = 0;
inline constexpr std::uint8_t kPlotBlue = 0;

} // namespace rotation
