// The faults of a scan method, counted the same way for every method against
// the exact rotation's coverage of each pixel (the ink the rotated unit
// squares of the picture put on it, in [0, 1]):
//
//   missed    pixels the exact rotation covers by at least half that the
//             method left below half (for the methods that paint whole
//             pixels: left unpainted): the holes;
//   extra     pixels the method inked by at least half that the exact
//             rotation covers by less than half;
//   written more than once   pixels the method wrote twice or more;
//   lost sources             non-white pixels of the picture before the
//             scan whose ink landed on no pixel of the picture;
//
// and the round trip: the copy alone (the method's own ink, as a picture)
// turned by the angle and back by its negation with the same method, held
// against the picture before the scan: its pixels restored, lost and added.
#pragma once

#include "core/raster.h"
#include "core/scanhistory.h"
#include "core/scanhost.h"
#include "core/scanmethod.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace rotation {

class TDrawingSurface;

// A value for every pixel of a picture, row by row.
struct TPixelGrid {
    int Width = 0;
    int Height = 0;
    std::vector<double> Values;

    TPixelGrid() = default;
    TPixelGrid(int width, int height)
        : Width(width), Height(height), Values(static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    {}
    double At(int x, int y) const { return Values[Index(x, y)]; }
    double &At(int x, int y) { return Values[Index(x, y)]; }
    std::size_t Index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x);
    }
};

// Where a method's ink went, pixel by pixel, heard from its scan: the writes
// to every pixel and, for every source, whether its ink landed on one.
class TMethodInk final : public TScanObserver {
public:
    TMethodInk(int width, int height);

    void Rotating(TPoint source) override;
    void Reads(TPoint source) override;
    void Plotted(TPoint target, bool inside, bool wasNonWhite) override;

    int Writes(int x, int y) const { return writes_[Index(x, y)]; }
    bool Landed(int x, int y) const { return landed_[Index(x, y)]; }
    // 1 where the scan wrote a pixel, 0 elsewhere: the ink of a method
    // that paints whole pixels.
    TPixelGrid Painted() const;
    // For a method that blends and plots nothing: every non-white source of
    // `before` lands where the rotation's matrix carries its point, if that
    // is in the picture.
    void LandWhereTheRotationCarries(const TDrawingSurface &surface, const TMatrix3 &rotation,
                                     const TRaster &before);

private:
    std::size_t Index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    }
    int width_;
    int height_;
    std::vector<std::uint8_t> writes_; // held at 255
    std::vector<bool> landed_;
    TPoint source_;
    bool haveSource_ = false;
};

struct TScanFaults {
    long Missed = 0;
    long Extra = 0;
    long WrittenMoreThanOnce = 0;
    long LostSources = 0;
};

// The faults of a method whose ink on every pixel is `method` (in [0, 1]),
// against the exact rotation's `exact`; `ink` the scan's writes and sources
// (null for a method that writes each pixel once and reads every source:
// none written twice, none lost but those `lostSources` says).
TScanFaults CountFaults(const TPixelGrid &exact, const TPixelGrid &method, const TRaster &before,
                        const TMethodInk &ink);

// The round trip's picture, as rotation-render --round-trip draws it and the
// page shows it: pixels restored black, lost ones in this blue, added ones
// in this orange, the rest white.
inline constexpr TRGB kRoundTripLost{0, 90, 220};
inline constexpr TRGB kRoundTripAdded{230, 120, 0};
inline constexpr const char *kRoundTripLegend =
    "black: restored; blue: lost (inked before, not after the way back); orange: added (white before, inked "
    "after)";

struct TRoundTrip {
    long Restored = 0; // non-white before, and inked by the round trip
    long Lost = 0;     // non-white before, and not inked by it
    long Added = 0;    // white before, and inked by it
};

// A pixel counts as inked when its darkest channel is at least half way
// from white to black: the copy's dark red, the text's black.
inline bool InkedByHalf(const std::uint8_t *bgr)
{
    return std::min({bgr[0], bgr[1], bgr[2]}) <= 127;
}

// The method's copy alone (the pixels of `after` the method inked, by
// `method`, painted black on white), turned by the angle and back by its
// negation with the same method (the command on that start picture, no
// text), and the picture back, held against `before`. `back`, if given,
// receives the picture back.
TRoundTrip RoundTrip(TScanMethod m, const TRotationAngle &angle, const TPixelGrid &method, const TRaster &before,
                     TRaster *back = nullptr);

// The round trip's picture of `before` and the picture `back` from it:
// pixels non-white in both black, lost ones kRoundTripLost, added ones
// kRoundTripAdded, the rest white.
TRaster RoundTripPicture(const TRaster &before, const TRaster &back);

} // namespace rotation
