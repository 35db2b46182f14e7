#include "qtsurface/quoted.h"

#include <QList>

namespace rotation::qt {

namespace {

// Longer values are cut in messages; a megabyte of angle is still named.
constexpr qsizetype kLongestQuoted = 60;

// The length of the valid UTF-8 sequence of a printable character at `i`,
// or 0.
qsizetype PrintableAt(const QByteArray &bytes, qsizetype i)
{
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7F)
        return 1;
    if (c < 0xC2 || c > 0xF4)
        return 0;
    const qsizetype want = c >= 0xF0 ? 4 : (c >= 0xE0 ? 3 : 2);
    if (bytes.size() - i < want)
        return 0;
    const QList<uint> decoded = QString::fromUtf8(bytes.mid(i, want)).toUcs4();
    const bool one = decoded.size() == 1 && decoded[0] != QChar::ReplacementCharacter;
    return one && QChar::isPrint(decoded[0]) ? want : 0;
}

} // namespace

std::string Quoted(const QByteArray &value)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray shown = value.left(kLongestQuoted);
    std::string out = "'";
    for (qsizetype i = 0; i < shown.size();) {
        if (const qsizetype n = PrintableAt(shown, i)) {
            out.append(shown.constData() + i, static_cast<std::size_t>(n));
            i += n;
        } else {
            const auto c = static_cast<unsigned char>(shown[i++]);
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    if (shown.size() < value.size())
        out += "...";
    return out + "'";
}

} // namespace rotation::qt
