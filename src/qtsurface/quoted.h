// A value in a message of either program, between single quotes.
#pragma once

#include <QByteArray>

#include <string>

namespace rotation::qt {

// Bytes that are not printable (control characters, escape sequences, bytes
// that are not UTF-8) are shown as \xNN, so that no value from the command
// line or the environment can drive the terminal; a value longer than 60
// bytes is cut there, with "...". Printable means a printable character of
// Unicode, encoded as valid UTF-8: Qt's tables tell which, and that is why
// this lives here and not in the core. It takes the bytes themselves: a
// text decoded from them would have made a byte that is not UTF-8 into
// another character already.
std::string Quoted(const QByteArray &value);
inline std::string Quoted(const std::string &value)
{
    return Quoted(QByteArray::fromStdString(value));
}

} // namespace rotation::qt
