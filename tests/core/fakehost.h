// A host for the rotation command without a window system: text is drawn as
// simple blocks in the canvas font colour on a cell of the brush colour, and
// every call is recorded.
#pragma once

#include "command.h"

#include <functional>
#include <string>
#include <vector>

namespace rotation::testing {

class FakeHost : public TCommandHost {
public:
    explicit FakeHost(TDrawingSurface &surface) : s_(surface) {}

    // A cell of kCellWidth per character (bytes, for simplicity) and
    // kCellHeight rows; each character is a 4-pixel-wide bar inside its cell.
    static constexpr int kCellWidth = 12;
    static constexpr int kCellHeight = 40;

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
        for (int i = 0; i < static_cast<int>(text.size()); ++i)
            for (int y = Y; y < Y + kCellHeight; ++y)
                for (int x = X + i * kCellWidth; x < X + (i + 1) * kCellWidth; ++x) {
                    if (x < 0 || y < 0 || x >= s_.ImageWidth() || y >= s_.ImageHeight())
                        continue;
                    const bool ink = (x - X) % kCellWidth >= 4 && (x - X) % kCellWidth < 8 && text[i] != ' ';
                    const TColor c = ink ? fg : bg;
                    s_.PutPixelRGB(TPoint{x, y}, ColorRed(c), ColorGreen(c), ColorBlue(c));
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

    void ScanStarting() override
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
};

} // namespace rotation::testing
