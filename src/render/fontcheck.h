// Which face the text is drawn in, when it is not the one asked for.
#pragma once

#include <QString>

namespace rotation {
struct TFontDesc;
}

namespace rotation::render {

// Whether fontconfig finds any font at all to draw the text in. Needs the
// QGuiApplication.
bool HasFonts();

// The face the text of `font` is drawn in, when the face asked for is not
// installed and that one is no metric-compatible stand-in for it (fontconfig
// binds "Times New Roman" to Liberation Serif on purpose, and that is no
// surprise worth a word); an empty string otherwise. Needs the
// QGuiApplication.
QString StandInFace(const TFontDesc &font);

} // namespace rotation::render
