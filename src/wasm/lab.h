// The page's lab: a method's faults on the last finished "Draw", marked
// pixel by pixel, the faults of every method on the same picture and angle,
// and the round trip, each handed to the page as one JSON object.
#pragma once

#include "core/faultmarks.h"
#include "core/raster.h"
#include "core/scanhost.h"
#include "core/scanmethod.h"
#include "core/surface.h"

#include <string>

namespace rotation::page {

// What the lab needs of a finished "Draw": the picture as it left it, the
// picture just before its scan, the angle its entry was read as and its
// method.
struct TFinishedDraw {
    const TDrawingSurface *Surface = nullptr;
    const TRaster *Before = nullptr;
    TRotationAngle Angle;
    TScanMethod Method = TScanMethod::Forward;
};

// The key of a kind of fault in the JSON and the page: "missed", "extra",
// "twice".
inline const char *FaultKey(TFaultBits bit)
{
    return bit == kFaultMissed ? "missed" : bit == kFaultExtra ? "extra" : "twice";
}

class TLab {
public:
    // A new "Draw" (or picture): what was worked out no longer holds.
    void Forget();
    // The faults of the draw's method as JSON, as the program marks them
    // (faultmarks.h): {"method", "missed", "extra", "twice", "lost",
    // "restored", "tripLost", "tripAdded", "marks": {"missed": [...],
    // "extra": [...], "twice": [...]}} with every marked pixel as its index
    // y * width + x, in scan order; or {"error": why}.
    const std::string &Faults(const TFinishedDraw &draw);
    // The same counts for method `index` of the table on the same picture
    // and angle, no marks: a row of the faults table.
    const std::string &TableRow(const TFinishedDraw &draw, int index);
    // The round trip of the draw's method as a picture laid out as the
    // picture's bytes (Faults first): restored black, lost and added in the
    // round trip's colours (scanfaults.h).
    const TRaster &RoundTripPicture() const { return roundTrip_; }
    // The faults in words, for the explain panel's totals; empty before
    // Faults.
    const std::string &Words() const { return words_; }

private:
    std::string faults_;
    std::string row_;
    std::string words_;
    TRaster roundTrip_;
};

} // namespace rotation::page
