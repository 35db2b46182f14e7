// Why a pixel is what it is under a method that keeps no history of copies
// (inverse, shear, bilinear, exact): the numbers that decided it, worked out
// again the way the method's scan works them, in words and as JSON fields.
#pragma once

#include "core/raster.h"
#include "core/scanmethod.h"
#include "core/surface.h"

#include <string>
#include <utility>
#include <vector>

namespace rotation {

struct TMethodExplanation {
    std::string Words;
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

} // namespace rotation
