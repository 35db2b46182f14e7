// The plain types shared by the drawing surface and the rotation command.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

namespace rotation {

// A point of the world plane; the rotation never sets the third component.
struct TVector3 {
    double x = 0;
    double y = 0;
    double z = 0;

    double &operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};

// Nine doubles, row by row: M[i][j] is row i, column j. Points are row
// vectors multiplied from the left, Out = V * M.
struct TMatrix3 {
    double M[3][3] = {};

    double *operator[](int i) { return M[i]; }
    const double *operator[](int i) const { return M[i]; }
};

// Whether all nine are finite.
inline bool AllFinite(const TMatrix3 &M)
{
    for (const auto &row : M.M)
        for (double v : row)
            if (!std::isfinite(v))
                return false;
    return true;
}

// A pixel position: column X, row Y, origin at the top-left pixel.
struct TPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
};

// A colour as the canvas takes it: R + G*256 + B*65536. Values with the top
// byte set name a system colour instead (only the window-text colour is used).
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clWindowText = 0xFF000008;

constexpr TColor RGBToColor(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
constexpr std::uint8_t ColorRed(TColor c)
{
    return std::uint8_t(c & 0xFF);
}
constexpr std::uint8_t ColorGreen(TColor c)
{
    return std::uint8_t((c >> 8) & 0xFF);
}
constexpr std::uint8_t ColorBlue(TColor c)
{
    return std::uint8_t((c >> 16) & 0xFF);
}
constexpr bool IsSystemColor(TColor c)
{
    return (c & 0xFF000000u) != 0;
}

// A character set as the fonts of the program name it, by the numbers that
// Windows gives them (238 is Central European). A type of its own, so that
// it is mixed up with no writing system and no other number; the sets a
// font chooser lists are named in one place, beside the font mapping.
enum class TCharset : std::uint8_t {};
inline constexpr TCharset kDefaultCharset{1};
inline constexpr TCharset kSymbolCharset{2};
inline constexpr TCharset kEastEuropeCharset{238};

enum class TFontPitch { Default, Fixed, Variable };

// A font as the program describes it. Height in pixels: positive is the
// height of the character cell (ascent + descent, internal leading
// included); negative is minus the character (em) height.
struct TFontDesc {
    std::string Name = "MS Sans Serif";
    int Height = -10;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    TFontPitch Pitch = TFontPitch::Default;
    TCharset Charset = kDefaultCharset;
    TColor Color = clWindowText;

    bool operator==(const TFontDesc &o) const
    {
        return Name == o.Name && Height == o.Height && Bold == o.Bold && Italic == o.Italic &&
               Underline == o.Underline && StrikeOut == o.StrikeOut && Pitch == o.Pitch && Charset == o.Charset &&
               Color == o.Color;
    }
    bool operator!=(const TFontDesc &o) const { return !(*this == o); }
};

// The text font that the drawing window's canvas starts with.
TFontDesc StartupTextFont();

} // namespace rotation
