/*
 * Turns a font description into a QFont with its em, ascent and descent, and looks up colours and
 * character sets. ResolveFont sets the face and style on the QFont, has MetricsOf measure that
 * same font, and works out the sizes from the result by the sign of the height. The size goes onto
 * the QFont last, since measuring depends on the face and not on the size. The colour and
 * character set functions stand apart from this and share no state with it.
 */
#include "qtsurface/fontmapping.h"

#include "core/fontsize.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QRawFont>

#include <cmath>

namespace rotation::qt {

namespace {

// Offsets in the OpenType tables that hold the Windows metrics.
constexpr int kOs2WinAscentOffset = 74;
constexpr int kOs2WinDescentOffset = 76;
// A height of 0 asks for the font's default size; we take this em.
constexpr double kDefaultEmPixels = 12;

// The caller checks that offset + 1 lies inside the table. The casts keep a byte of 0x80 or more
// from turning negative: bytes 0x07 0x21 give 7 * 256 + 33 = 1825.
int BigEndian16(const QByteArray &table, int offset)
{
    return (static_cast<unsigned char>(table[offset]) << 8) | static_cast<unsigned char>(table[offset + 1]);
}

// The defaults are fractions of an em of one unit, so they work as they are when no raw font can
// be had.
struct WinMetrics {
    double unitsPerEm = 1;
    double ascent = 0.9; // in font units
    double descent = 0.2;
};

WinMetrics MetricsOf(const QFont &font)
{
    QFont reference = font;
    // Any size would do, because it is divided out again below; the caller's font is left
    // untouched.
    reference.setPixelSize(1000);
    const QRawFont raw = QRawFont::fromFont(reference);
    WinMetrics m;
    if (!raw.isValid())
        return m;
    m.unitsPerEm = raw.unitsPerEm();
    const QByteArray os2 = raw.fontTable("OS/2");
    // The descent is the later of the two fields, so a table of 78 bytes holds both. A missing
    // table comes back empty and takes the other branch.
    if (os2.size() >= kOs2WinDescentOffset + 2) {
        m.ascent = BigEndian16(os2, kOs2WinAscentOffset);
        m.descent = BigEndian16(os2, kOs2WinDescentOffset);
    } else {
        // no Windows metrics: the font's own ascent and descent
        m.ascent = raw.ascent() / raw.pixelSize() * m.unitsPerEm;
        m.descent = raw.descent() / raw.pixelSize() * m.unitsPerEm;
    }
    // ResolveFont divides by this sum, so it must be above zero.
    if (m.ascent + m.descent <= 0) {
        m.ascent = 0.9 * m.unitsPerEm;
        m.descent = 0.2 * m.unitsPerEm;
    }
    return m;
}

} // namespace

TResolvedFont ResolveFont(const TFontDesc &desc)
{
    QFont f(QString::fromStdString(desc.Name));
    // Grey-scale smoothing, no hinting, no colour fringes: the same pixels on
    // every platform plugin, on screen and in the renderer alike.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setWeight(desc.Bold ? QFont::Bold : QFont::Normal);
    f.setItalic(desc.Italic);
    f.setUnderline(desc.Underline);
    f.setStrikeOut(desc.StrikeOut);
    if (desc.Pitch == TFontPitch::Fixed) {
        f.setFixedPitch(true);
        // setStyleHint also sets the strategy, and without the second argument it would reset the
        // smoothing chosen above.
        f.setStyleHint(QFont::TypeWriter, f.styleStrategy());
    }
    if (desc.Charset == kSymbolCharset)
        f.setStyleHint(QFont::AnyStyle, f.styleStrategy());

    const WinMetrics m = MetricsOf(f);
    TResolvedFont r;
    if (desc.Height > 0) {
        // the cell is the height asked for; the em follows from it
        const double cell = desc.Height;
        // With 2048 units per em, ascent 1825 and descent 443, a height of 100 gives an em of
        // 90.3, an ascent of 80 and a descent of 20. The descent is what remains, not rounded by
        // itself, so that the two always add up to the height.
        r.Em = cell * m.unitsPerEm / (m.ascent + m.descent);
        r.Ascent = static_cast<int>(std::lround(cell * m.ascent / (m.ascent + m.descent)));
        r.Descent = desc.Height - r.Ascent;
    } else {
        // With the same metrics, -100 gives an em of 100, an ascent of 89 and a descent of 22, a
        // cell of 111.
        r.Em = desc.Height < 0 ? -static_cast<double>(desc.Height) : kDefaultEmPixels;
        r.Ascent = static_cast<int>(std::lround(m.ascent * r.Em / m.unitsPerEm));
        r.Descent = static_cast<int>(std::lround(m.descent * r.Em / m.unitsPerEm));
    }
    // An em of 90.3 pixels at 96 dpi is about 67.7 points. The size in pixels is right only on a
    // device with that resolution.
    f.setPointSizeF(r.Em * 72.0 / kPictureDpi);
    r.Font = f;
    return r;
}

QColor ToQColor(TColor colour)
{
    // The palette needs a QGuiApplication; without one, and for the other system colours, the
    // answer is black.
    if (IsSystemColor(colour)) {
        if (colour == clWindowText && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return QGuiApplication::palette().color(QPalette::WindowText);
        return QColor(0, 0, 0);
    }
    return QColor(ColorRed(colour), ColorGreen(colour), ColorBlue(colour));
}

const std::vector<TListedCharset> &ListedCharsets()
{
    // Built at the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<TListedCharset> listed = {
        {TCharset{0}, QFontDatabase::Latin, "Western"},
        {kEastEuropeCharset, QFontDatabase::Latin, "Central European"},
        {TCharset{204}, QFontDatabase::Cyrillic, "Cyrillic"},
        {TCharset{161}, QFontDatabase::Greek, "Greek"},
        {TCharset{162}, QFontDatabase::Latin, "Turkish"},
        {TCharset{186}, QFontDatabase::Latin, "Baltic"},
        {TCharset{163}, QFontDatabase::Vietnamese, "Vietnamese"},
        {TCharset{177}, QFontDatabase::Hebrew, "Hebrew"},
        {TCharset{178}, QFontDatabase::Arabic, "Arabic"},
        {TCharset{222}, QFontDatabase::Thai, "Thai"},
        {TCharset{128}, QFontDatabase::Japanese, "Japanese"},
        {TCharset{129}, QFontDatabase::Korean, "Korean"},
        {TCharset{134}, QFontDatabase::SimplifiedChinese, "Chinese (Simplified)"},
        {TCharset{136}, QFontDatabase::TraditionalChinese, "Chinese (Traditional)"},
        {kSymbolCharset, QFontDatabase::Symbol, "Symbol"},
    };
    return listed;
}

QString CharsetName(TCharset charset)
{
    for (const TListedCharset &e : ListedCharsets())
        if (e.Charset == charset)
            return QString::fromLatin1(e.Name);
    return charset == kDefaultCharset ? QStringLiteral("Default")
                                      : QStringLiteral("Character set %1").arg(static_cast<int>(charset));
}

} // namespace rotation::qt
