// A host for the rotation command without a window system, for the fuzzers:
// text is drawn as blocks (a bar of ink in a cell of the brush colour for
// every byte but a blank), messages are never pending, and every call is
// recorded.
#pragma once

#include "command.h"

#include <string>
#include <vector>

namespace rotation::fuzz {

class BlockHost : public TCommandHost {
public:
    explicit BlockHost(TDrawingSurface &surface) : s_(surface) {}

    // Small cells, to suit the small pictures the fuzzers draw on.
    static constexpr int kCellWidth = 3;
    static constexpr int kCellHeight = 9;

    void TextOut(int X, int Y, const std::string &text) override
    {
        log += 'T';
        const TColor fg = IsSystemColor(s_.Canvas.Font.Color) ? clBlack : s_.Canvas.Font.Color;
        const TColor bg = s_.Canvas.BrushColor;
        const long long width = static_cast<long long>(text.size()) * kCellWidth;
        for (long long y = Y; y < static_cast<long long>(Y) + kCellHeight; ++y)
            for (long long x = X; x < static_cast<long long>(X) + width; ++x) {
                if (x < 0 || y < 0 || x >= s_.ImageWidth() || y >= s_.ImageHeight())
                    continue;
                const long long cell = (x - X) / kCellWidth;
                const bool ink = (x - X) % kCellWidth == 1 && text[cell] != ' ';
                const TColor c = ink ? fg : bg;
                s_.PutPixelRGB(TPoint{static_cast<int>(x), static_cast<int>(y)}, ColorRed(c),
                               ColorGreen(c), ColorBlue(c));
            }
    }

    void ProcessMessages() override { log += 'P'; }

    void RowFinished(int row) override { rows.push_back(row); }

    void ScanStarting() override { log += 'S'; }

    std::vector<int> rows;
    std::string log; // T: text, P: messages, S: scan starts

private:
    TDrawingSurface &s_;
};

} // namespace rotation::fuzz
