/*
 * Converts font sizes between points and pixels, at 72 points to the inch.
 */
#include "core/fontsize.h"

#include <cmath>
#include <cstdlib>

namespace rotation {

int PointsToHeight(int points, int dpi)
{
    // Multiplying in double avoids int overflow; 12 points at 96 dpi give -16.
    return -static_cast<int>(std::lround(static_cast<double>(points) * dpi / 72.0));
}

int EmToPoints(double em, int dpi)
{
    return static_cast<int>(std::lround(em * 72.0 / dpi));
}

int HeightToPoints(int height, int dpi)
{
    return EmToPoints(std::abs(height), dpi);
}

} // namespace rotation
