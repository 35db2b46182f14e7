// The little JSON the page's results are written in (one object per
// result, read with JSON.parse): texts, numbers, true and false.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace rotation::page {

// A string between quotes, its quotes, backslashes and control characters
// escaped.
inline std::string JsonText(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

// A double as the shortest text that reads back as it (17 digits at most).
inline std::string JsonNumber(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

inline const char *JsonBool(bool v)
{
    return v ? "true" : "false";
}

} // namespace rotation::page
