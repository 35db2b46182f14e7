// The program's font description turned into a QFont with the right size.
//
// The height follows the program's sign rule. A positive height is the
// height of the character cell, ascent plus descent with the internal
// leading, measured with the font's Windows metrics (usWinAscent and
// usWinDescent of its OS/2 table): "Times New Roman" of height 100 gets a
// cell of exactly 100 pixels and an em of 100 * 2048 / 2268, about 90.3
// pixels. A negative height is minus the em height in pixels; the cell is
// then the Windows ascent plus descent at that em, each rounded.
#pragma once

#include "types.h"

#include <QColor>
#include <QFont>

namespace rotation::qt {

struct TResolvedFont {
    QFont Font;    // sized in points at 96 dpi, for painting on the picture
    double Em = 0; // em height in pixels
    int Ascent = 0;
    int Descent = 0;
    int CellHeight() const { return Ascent + Descent; }
};

TResolvedFont ResolveFont(const TFontDesc &desc);

// An explicit colour, or the system's window-text colour.
QColor ToQColor(TColor colour);
TColor FromQColor(const QColor &colour);

// Windows-style character sets and the writing systems of Qt's font database.
int CharsetToWritingSystem(std::uint8_t charset);
std::uint8_t WritingSystemToCharset(int writingSystem);
QString CharsetName(std::uint8_t charset);

} // namespace rotation::qt
