// A picture's bytes, and the white square surface with the startup text font
// that a scan is run on.
#pragma once

#include "core/command.h"

#include <cstdint>
#include <vector>

namespace rotation::testing {

inline std::vector<std::uint8_t> Bytes(const TRaster &r)
{
    return std::vector<std::uint8_t>(r.Bits(), r.Bits() + r.SizeInBytes());
}

inline TDrawingSurface WhiteSurface(int size)
{
    TDrawingSurface s;
    s.SetDrawingSize(size, size);
    s.ClearImage(255, 255, 255);
    s.Canvas.Font = StartupTextFont();
    return s;
}

} // namespace rotation::testing
