// The rotation command behind "Draw", written once for the program, the
// renderer, the tests and the benchmarks.
//
// It reads the angle from the entry text, clears the picture, lays the world
// window over it, writes two lines of text, lets pending messages through
// once, and then scans the picture row by row, plotting every non-white
// pixel again, rotated about the world origin, in dark red, in the same
// picture (forwardscan.h). What it needs from outside (a line of text
// written, the messages let through, the picture shown after a row, and word
// of the matrix before the scan) comes through TCommandHost.
#pragma once

#include "core/surface.h"

#include <string>
#include <string_view>

namespace rotation {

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
    // row is read (for the inverse scan, the matrix that turns pixels back).
    virtual void ScanStarting(const TMatrix3 &) {}

protected:
    ~TCommandHost() = default;
};

// Watches the scan pixel by pixel (for the renderer's figures); slower than
// the plain scan, used only when asked for.
class TScanObserver {
public:
    // A non-white pixel is about to be rotated.
    virtual void Rotating(TPoint source) = 0;
    // Its rotated point landed on `target`, which held a non-white pixel
    // before (`wasNonWhite`); or it fell outside the picture (`inside` false).
    virtual void Plotted(TPoint target, bool inside, bool wasNonWhite) = 0;

protected:
    ~TScanObserver() = default;
};

// The program's picture: kPictureSize x kPictureSize pixels, the drawing
// window's client area and its raster.
inline constexpr int kPictureSize = 500;

// The fixed values of the command.
inline constexpr double kWorldXMin = -0.2;
inline constexpr double kWorldXMax = 3.0;
inline constexpr double kWorldYMax = 2.5;
inline constexpr double kFirstLineX = 0.8;
inline constexpr double kFirstLineY = 0.72;
inline constexpr double kSecondLineX = 0.8;
inline constexpr double kSecondLineY = 0.15;
inline constexpr const char *kFirstLine = "Ot\xC3\xA1\xC4\x8D"
                                          "en\xC3\xAD";     // Otáčení
inline constexpr const char *kSecondLine = " p\xC3\xADsma"; //  písma
inline constexpr std::uint8_t kPlotRed = 200;
inline constexpr std::uint8_t kPlotGreen = 0;
inline constexpr std::uint8_t kPlotBlue = 0;

// pi and 1/180 as the nearest values with a 64-bit significand, as bit
// images of the x87 extended format, the same bits on both back ends.
inline constexpr TExtendedBits kPiBits{0x4000, 0xC90FDAA22168C235};
inline constexpr TExtendedBits kOneOver180Bits{0x3FF7, 0xB60B60B60B60B60B};

// Degrees to radians: (pi * degrees) * (1/180), both products rounded to the
// 64-bit significand, the result rounded once to double. 60 gives the double
// nearest pi/3, 1.0471975511965979, where plain double arithmetic gives
// 1.0471975511965976.
double DegreesToRadians(double degrees);

// The scan that ends the command: the program's own, forward and in place
// (forwardscan.h), or the inverse scan (inversescan.h), which the renderer
// offers for comparison.
enum class TScanMethod { Forward, Inverse };

// The command up to its scan: converts the entry, clears the picture, lays
// the world window over it, writes the text, lets messages through once and
// builds the scan's matrix, which it returns. Errors as for RunRotation.
TMatrix3 PrepareRotation(TDrawingSurface &surface, std::string_view entryText, TCommandHost &host,
                         TScanMethod method = TScanMethod::Forward);

// The text the error box shows for a command's error message: the message,
// with a full stop added when it ends in anything after '.' (a letter, a
// digit), as the program's error box does.
std::string ErrorBoxText(std::string_view message);

// Runs the whole command on the surface: PrepareRotation, ScanStarting and
// the scan. Errors (EMathError,
// EInvalidGraphicOperation) end it at the failing step and pass to the
// caller; the picture keeps what was drawn so far.
void RunRotation(TDrawingSurface &surface, std::string_view entryText, TCommandHost &host,
                 TScanObserver *observer = nullptr, TScanMethod method = TScanMethod::Forward);

} // namespace rotation
