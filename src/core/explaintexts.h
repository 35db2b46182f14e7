// The texts of the explain window (the page's explain panel): its title,
// what it says where there is no finished picture to explain, and the names
// of the switches of its layers.
#pragma once

namespace rotation {

// What the explain window (the page's explain panel) is called, and what it
// says where there is no finished picture to explain.
inline constexpr char kExplainTitle[] = "Explain";
inline constexpr char kNothingDrawnYet[] = "Nothing is drawn yet: click \"Draw\", then a pixel of the picture.";
inline constexpr char kDrawRunning[] = "\"Draw\" is running: click a pixel once it is done.";
// The page: a picture of one's own opened since the last "Draw" is shown as
// it is, and no scan has made it yet.
inline constexpr char kPictureNotDrawnYet[] =
    "This picture is not drawn yet: click \"Draw\" to turn it, then a pixel of it.";

// The names of the two layers below the reason, for their switches.
inline constexpr char kShowNumbers[] = "Numbers";
inline constexpr char kShowBits[] = "Bits";

} // namespace rotation
