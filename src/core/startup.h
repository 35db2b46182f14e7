// What the program's windows show when it starts, for the desktop and the
// page alike: the titles and the entry's text. (The text font is
// StartupTextFont, types.h.)
#pragma once

namespace rotation {

inline constexpr char kControlPanelTitle[] = "Control Panel";
inline constexpr char kDrawingWindowTitle[] = "Using of the Rotation";
// The angle entry's text, and with it the angle of a "Draw" that nobody
// changed.
inline constexpr char kStartEntry[] = "60";

} // namespace rotation
