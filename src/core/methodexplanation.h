// Why a pixel is what it is under a method that keeps no history of copies
// (inverse, shear, bilinear, exact): the numbers that decided it, worked out
// again the way the method's scan works them, in the explanation's three
// layers (the reason, the numbers, the bits) and as JSON fields.
#pragma once

#include "core/raster.h"
#include "core/scanmethod.h"
#include "core/surface.h"

#include <string>
#include <utility>
#include <vector>

namespace rotation {

struct TMethodExplanation {
    // Two to four plain sentences (numbers to two places, no hex), and a line
    // for each term they use (TReasonTerms).
    std::string Reason;
    // The numbers: every step with its decimal values; Bits the same with
    // the exact form of every value beside it.
    std::string Words;
    std::string Bits;
    // JSON fields of the explanation, each a name and its value as JSON text.
    std::vector<std::pair<std::string, std::string>> Fields;
};

// The method's plan as its scan had it, built again from the picture before
// the scan (`before`, of the surface's size) and the angle the command read.
TScanPlan PlanFor(const TDrawingSurface &surface, const TRaster &before, TScanMethod method,
                  const TRotationAngle &angle);

// What decided `pixel` of `after` (the finished picture, on the surface's
// world window) under the plan's method. Errors of the mapping pass to the
// caller, as in the scan.
TMethodExplanation ExplainMethodPixel(const TDrawingSurface &surface, const TRaster &after, const TScanPlan &plan,
                                      TPoint pixel);

// As rotation-render prints it: the reason, then under kNumbersHeading the
// numbers, or with `bits` the bits; the words alone where there is no
// reason.
std::string MethodExplanationLayers(const TMethodExplanation &explanation, bool bits);

} // namespace rotation
