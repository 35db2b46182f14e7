// Both programs work in the screen's own pixels.
#pragma once

namespace rotation::qt {

// Turns Qt's scaling by the screen's resolution off: window positions and
// sizes are screen pixels, and a picture's pixel is a pixel of the screen or
// of the file. Call before the application object is made.
void UseUnscaledPixels();

} // namespace rotation::qt
