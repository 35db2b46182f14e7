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

#include "core/types.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>

#include <vector>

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

// The character sets that a font chooser offers, in the order it lists
// them: each with the writing system of Qt's font database that a face needs
// for it, and its name. Several sets share one writing system (Western,
// Central European, Turkish and Baltic are all Latin), so a writing system
// never tells a character set.
struct TListedCharset {
    TCharset Charset;
    QFontDatabase::WritingSystem System;
    const char *Name;
};
const std::vector<TListedCharset> &ListedCharsets();

// "Central European", "Default", or "Character set N" for one not listed.
QString CharsetName(TCharset charset);

} // namespace rotation::qt
