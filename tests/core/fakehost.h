// Hosts for the rotation command without a window system: one that does
// nothing, and one that draws text as simple blocks in the canvas font colour
// on a cell of the brush colour and records every call.
#pragma once

#include "core/command.h"

#include <functional>
#include <string>
#include <vector>

namespace rotation::testing {

// A host that writes no text, has no messages and shows nothing: the scan
// alone.
class NullHost final : public TCommandHost {
public:
    void TextOut(int, int, const std::string &) override {}
    void ProcessMessages() override {}
    void RowFinished(int) override {}
};

class FakeHost : public TCommandHost {
public:
    // By default a cell of 12 x 40 pixels a character (bytes, for
    // simplicity), with a 4-pixel-wide bar of ink at columns 4 to 7 of every
    // cell but a blank's.
    explicit FakeHost(TDrawingSurface &surface, int cellWidth = 12, int cellHeight = 40, int inkFrom = 4,
                      int inkTo = 8)
        : s_(surface), cellWidth_(cellWidth), cellHeight_(cellHeight), inkFrom_(inkFrom), inkTo_(inkTo)
    {}

    struct Text {
        int x, y;
        std::string text;
    };

    void TextOut(int X, int Y, const std::string &text) override
    {
        texts.push_back({X, Y, text});
        log += "T";
        const TColor fg = IsSystemColor(s_.Canvas.Font.Color) ? clBlack : s_.Canvas.Font.Color;
        const TColor bg = s_.Canvas.BrushColor;
        // 64-bit positions: the text may start anywhere in the int32 range.
        const long long width = static_cast<long long>(text.size()) * cellWidth_;
        for (long long y = Y; y < static_cast<long long>(Y) + cellHeight_; ++y)
            for (long long x = X; x < static_cast<long long>(X) + width; ++x) {
                if (x < 0 || y < 0 || x >= s_.ImageWidth() || y >= s_.ImageHeight())
                    continue;
                const long long inCell = (x - X) % cellWidth_;
                const bool ink = inCell >= inkFrom_ && inCell < inkTo_ &&
                                 text[static_cast<std::size_t>((x - X) / cellWidth_)] != ' ';
                const TColor c = ink ? fg : bg;
                s_.PutPixelRGB(TPoint{static_cast<int>(x), static_cast<int>(y)}, ColorRed(c), ColorGreen(c),
                               ColorBlue(c));
            }
    }

    void ProcessMessages() override
    {
        log += "P";
        if (onDrain)
            onDrain();
    }

    void RowFinished(int row) override
    {
        rows.push_back(row);
        if (log.empty() || log.back() != 'R')
            log += "R";
    }

    void ScanStarting(const TMatrix3 &) override
    {
        log += "S";
        if (onScanStart)
            onScanStart();
    }

    void Reset()
    {
        texts.clear();
        rows.clear();
        log.clear();
    }

    std::vector<Text> texts;
    std::vector<int> rows;
    std::string log; // T: text, P: drain, S: scan starts, R: rows
    std::function<void()> onDrain;
    std::function<void()> onScanStart;

private:
    TDrawingSurface &s_;
    int cellWidth_, cellHeight_, inkFrom_, inkTo_;
};

} // namespace rotation::testing
