// The faults of a finished scan, pixel by pixel, to mark on the screen: the
// pixels missed and extra against the exact rotation and those written more
// than once, counted as scanfaults.h counts them; the colours they are
// marked in, told apart by readers who do not see red and green (the
// Okabe-Ito palette), and their names for a legend.
#pragma once

#include "core/raster.h"
#include "core/scanfaults.h"
#include "core/scanhistory.h"
#include "core/scanhost.h"
#include "core/scanmethod.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace rotation {

class TDrawingSurface;

// The switch that marks the faults, and the steps from one to the next.
inline constexpr char kMarkFaults[] = "Mark faults";
inline constexpr char kNextFault[] = "Next fault";
inline constexpr char kPreviousFault[] = "Previous fault";

// A pixel's faults, as bits.
enum TFaultBits : std::uint8_t {
    kFaultMissed = 1,
    kFaultExtra = 2,
    kFaultWrittenMoreThanOnce = 4,
};

struct TFaultColour {
    TFaultBits Bit;
    TRGB Colour;
    const char *Meaning; // what the mark says of the pixel, for the legend
    const char *Name;    // the colour in words
};

// The marks in the order they are painted, the last over the others where
// a pixel has more than one fault (extra and written more than once).
const std::vector<TFaultColour> &FaultColours();

struct TFaultMarks {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Bits; // row by row, TFaultBits
    TScanFaults Counts;
    // What decided them: the exact rotation's ink on every pixel, the
    // method's (in [0, 1]), and the writes to it.
    TPixelGrid Exact;
    TPixelGrid Ink;
    std::vector<std::uint8_t> Writes;

    std::uint8_t At(int x, int y) const
    {
        return Bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)];
    }
    // The pixels with a fault, in the order of the picture's rows, each row
    // from left to right.
    std::vector<TPoint> Marked() const;
};

// The method's scan at `angle` replayed from `before` (the picture just
// before the scan) on `current`'s size, its ink watched, and its faults
// against the exact rotation; nothing when the replay does not leave
// `current`'s picture, byte for byte (a picture changed since, a scan that
// failed).
std::optional<TFaultMarks> MarkFaults(const TDrawingSurface &current, const TRaster &before, TScanMethod method,
                                      const TRotationAngle &angle);

// Paints every marked pixel of `picture` in its fault's colour.
void PaintFaults(const TFaultMarks &marks, TRaster &picture);

} // namespace rotation
