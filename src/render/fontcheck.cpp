#include "render/fontcheck.h"

#include "qtsurface/fontmapping.h"

#include <QRawFont>

#include <fontconfig/fontconfig.h>

namespace rotation::render {

namespace {

// The faces fontconfig's configuration puts in the name's place with a
// strong binding: metric-compatible aliases of it, which a fallback for a
// missing face (bound weakly, such as DejaVu Sans) is not.
QStringList StrongAliases(const QString &name)
{
    QStringList aliases;
    FcPattern *pattern = FcPatternCreate();
    if (!pattern)
        return aliases;
    const QByteArray family = name.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.constData()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcValue value;
    FcValueBinding binding;
    for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i)
        if (value.type == FcTypeString && binding != FcValueBindingWeak)
            aliases << QString::fromUtf8(reinterpret_cast<const char *>(value.u.s));
    FcPatternDestroy(pattern);
    return aliases;
}

} // namespace

bool HasFonts()
{
    // Asked of fontconfig, not of Qt: Qt lists its generic families ("Sans
    // Serif", "Serif") even when there is no font, and crashes when asked
    // which face stands in for one.
    const FcFontSet *fonts = FcConfigGetFonts(nullptr, FcSetSystem);
    const FcFontSet *added = FcConfigGetFonts(nullptr, FcSetApplication);
    return (fonts && fonts->nfont > 0) || (added && added->nfont > 0);
}

QString StandInFace(const TFontDesc &font)
{
    if (!HasFonts())
        return QString();
    const QString asked = QString::fromStdString(font.Name);
    const QString used = QRawFont::fromFont(qt::ResolveFont(font).Font).familyName();
    if (used.isEmpty() || used.compare(asked, Qt::CaseInsensitive) == 0)
        return QString();
    for (const QString &alias : StrongAliases(asked))
        if (alias.compare(used, Qt::CaseInsensitive) == 0)
            return QString();
    return used;
}

} // namespace rotation::render
