// Font sizes: points, as the font chooser shows them, and the pixels of the
// picture. The desktop's chooser converts at the screen's resolution, the
// page's and the renderer's text at the picture's.
#pragma once

namespace rotation {

// Resolution of the picture for text: 96 pixels per inch, so that a font
// size in points turns into pixels as on the screen the program was made for.
inline constexpr int kPictureDpi = 96;

// The sizes the font chooser takes, in whole points.
inline constexpr int kSmallestPoints = 1;
inline constexpr int kLargestPoints = 1638;

// A size in points as the font's height: minus the em in pixels at `dpi`,
// rounded half away from zero, as the system's MulDiv rounds.
int PointsToHeight(int points, int dpi);

// The size in points of a font whose em is `em` pixels at `dpi`, rounded
// alike: what the chooser shows for it. For a negative height the em is
// minus the height (HeightToPoints); for a cell height it follows from the
// face's metrics.
int EmToPoints(double em, int dpi);
int HeightToPoints(int height, int dpi);

} // namespace rotation
