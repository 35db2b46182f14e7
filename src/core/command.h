// The rotation command behind "Draw", written once for the program, the
// renderer, the tests and the benchmarks.
//
// It reads the angle from the entry text, clears the picture, lays the world
// window over it, writes two lines of text, lets pending messages through
// once, and then scans the picture row by row, plotting every non-white
// pixel again, rotated about the world origin, in dark red, in the same
// picture (forwardscan.h), or rotating it by another method of the table
// (scanmethod.h). What it needs from outside (a line of text written, the
// messages let through, the picture shown after a row, word of the angle
// read and of the matrix before the scan) comes through TCommandHost
// (scanhost.h).
#pragma once

#include "core/scanhost.h"
#include "core/scanmethod.h"
#include "core/surface.h"

#include <string>
#include <string_view>

namespace rotation {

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

// pi and 1/180 as the nearest values with a 64-bit significand, as bit
// images of the x87 extended format, the same bits on both back ends.
inline constexpr TExtendedBits kPiBits{0x4000, 0xC90FDAA22168C235};
inline constexpr TExtendedBits kOneOver180Bits{0x3FF7, 0xB60B60B60B60B60B};

// Degrees to radians: (pi * degrees) * (1/180), both products rounded to the
// 64-bit significand, the result rounded once to double. 60 gives the double
// nearest pi/3, 1.0471975511965979, where plain double arithmetic gives
// 1.0471975511965976.
double DegreesToRadians(double degrees);

// The command up to its scan: converts the entry (once: the host hears the
// angle through AngleRead), clears the picture, lays the world window over
// it, writes the text, lets messages through once and has the method build
// its matrix or shears (scanmethod.h). With a start picture (the user's own,
// of the picture's size) the text is not written and the start picture takes
// its place once the messages are through, so that the errors come at the
// same steps as with the text. Errors as for RunRotation.
TScanPlan PrepareScan(TDrawingSurface &surface, std::string_view entryText, TCommandHost &host,
                      TScanMethod method = TScanMethod::Forward, const TRaster *start = nullptr);

// PrepareScan from the angle itself, as if the entry had read as `angle`:
// for a second scan at an angle already read (the round trip's).
TScanPlan PrepareScanAt(TDrawingSurface &surface, const TRotationAngle &angle, TCommandHost &host,
                        TScanMethod method = TScanMethod::Forward, const TRaster *start = nullptr);

// PrepareScan's matrix alone.
TMatrix3 PrepareRotation(TDrawingSurface &surface, std::string_view entryText, TCommandHost &host,
                         TScanMethod method = TScanMethod::Forward);

// Rows [firstRow, endRow) of the prepared scan (TMethod::Rows).
void ScanPlanRows(TDrawingSurface &surface, TScanPlan &plan, int firstRow, int endRow, TCommandHost &host,
                  TScanObserver *observer = nullptr);

// The text the error box shows for a command's error message: the message,
// with a full stop added when it ends in anything after '.' (a letter, a
// digit), as the program's error box does.
std::string ErrorBoxText(std::string_view message);

// Runs the whole command on the surface: PrepareRotation, ScanStarting and
// the scan. Errors (EMathError,
// EInvalidGraphicOperation) end it at the failing step and pass to the
// caller; the picture keeps what was drawn so far.
void RunRotation(TDrawingSurface &surface, std::string_view entryText, TCommandHost &host,
                 TScanObserver *observer = nullptr, TScanMethod method = TScanMethod::Forward,
                 const TRaster *start = nullptr);

} // namespace rotation
