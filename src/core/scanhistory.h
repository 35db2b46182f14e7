// The history of one run of the program's scan (forwardscan.h): who wrote
// each pixel, and from where.
//
// It is the scan's own record: an observer of the scan that keeps, for every
// pixel the scan read as non-white, where its rotated point landed (a pixel,
// or outside the picture). That is all that happened, as the scan reads the
// pixels in order, each once, and writes at most once per read. From it:
//
// - the writes to a pixel, in scan order: the sources whose point landed
//   there, by increasing index (row by row, column by column);
// - the pixel's last writer, and the chain of copies behind it: the source
//   of the last write held, when the scan read it, what its own last writer
//   up to then had put there, and so on back to a pixel the scan had not
//   written when it read it (the text, or the picture the scan started from);
// - the generation of every pixel: 0 for one the scan never wrote, 1 for a
//   copy of the text, 2 for a copy of a copy, and so on.
//
// Four bytes a pixel, and the scan's counts (scancounter.h, a quarter of a
// byte a pixel), heard with it. Nothing of it is kept unless the caller asks
// for a history: the plain scan pays nothing.
#pragma once

#include "core/command.h"
#include "core/scancounter.h"

#include <cstdint>
#include <vector>

namespace rotation {

class TScanHistory final : public TScanObserver {
public:
    // For a picture of width x height pixels, before its scan starts.
    TScanHistory(int width, int height);

    void Rotating(TPoint source) override;
    void Plotted(TPoint target, bool inside, bool wasNonWhite) override;

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Contains(TPoint p) const { return p.X >= 0 && p.X < width_ && p.Y >= 0 && p.Y < height_; }

    // What became of a pixel's own point: not rotated (white when the scan
    // read it, or never read as the scan failed before it), outside the
    // picture, or the pixel it landed on.
    enum class TFate { NotRotated, Outside, Landed };
    TFate Fate(TPoint source) const;
    // The pixel a rotated point landed on; only for TFate::Landed.
    TPoint Target(TPoint source) const;

    // Every write to the pixel, in scan order: the sources whose point
    // landed there.
    std::vector<TPoint> Writers(TPoint target) const;
    // The chain of copies behind the pixel, its last write first: the source
    // of that write, then the source of the write that source held when the
    // scan read it, and so on. Empty for a pixel the scan never wrote; its
    // length is the pixel's generation.
    std::vector<TPoint> Chain(TPoint target) const;
    // The generation of every pixel, row by row.
    std::vector<std::uint32_t> Generations() const;

    // The pixel the scan was rotating when it failed: one it read as
    // non-white, whose point never landed. False after a scan that finished.
    bool FailedAt(TPoint &source) const;

    // What the scan did, in sums, as it was heard.
    const TScanCounter &Counter() const { return counter_; }
    const TScanCounts &Counts() const { return counter_.Counts(); }
    // The highest generation in the finished picture.
    int HighestGeneration() const;

private:
    static constexpr std::int32_t kNotRotated = -1;
    static constexpr std::int32_t kOutside = -2;

    std::size_t Index(TPoint p) const
    {
        return static_cast<std::size_t>(p.Y) * width_ + static_cast<std::size_t>(p.X);
    }
    TPoint PointAt(std::size_t i) const
    {
        return TPoint{static_cast<std::int32_t>(i % width_), static_cast<std::int32_t>(i / width_)};
    }
    // The last source before `before` (an index) whose point landed on
    // `target` (an index), or -1.
    std::int64_t LastWriterBefore(std::size_t target, std::size_t before) const;

    int width_;
    int height_;
    // One a pixel: the index of the pixel its rotated point landed on, or
    // kOutside, or kNotRotated.
    std::vector<std::int32_t> landing_;
    std::int64_t rotating_ = -1; // the pixel being rotated, until its point lands
    TScanCounter counter_;
};

// The colour of a generation in a picture painted by generation: 1 in the
// scan's dark red, then a fixed round of clearly different hues, none of
// them white, from 2 on (after the last, the round starts again from 2).
struct TRGB {
    std::uint8_t R = 0;
    std::uint8_t G = 0;
    std::uint8_t B = 0;
};
struct TGenerationColour {
    TRGB Colour;
    const char *Name;
};
inline constexpr TGenerationColour kGenerationColours[] = {
    {{kPlotRed, kPlotGreen, kPlotBlue}, "dark red"}, // 1: a copy of the text
    {{230, 120, 0}, "orange"},
    {{30, 140, 30}, "green"},
    {{0, 90, 220}, "blue"},
    {{150, 40, 200}, "violet"},
    {{0, 150, 160}, "teal"},
    {{220, 0, 150}, "magenta"},
    {{120, 90, 0}, "olive"},
};
inline constexpr int kGenerationColourCount = sizeof kGenerationColours / sizeof kGenerationColours[0];
// For generation 1 and up: its colour, and the colour's name.
TRGB GenerationColour(std::uint32_t generation);
const char *GenerationColourName(std::uint32_t generation);
// What the check box that paints the picture on the screen by generation
// says, in the program and in the page.
inline constexpr char kColourByGeneration[] = "Colour copies by generation";

// Paints every pixel of the picture that the scan wrote in the colour of its
// generation; the others keep theirs. The picture is the one the scan left,
// so the set of non-white pixels stays as it is (no generation's colour is
// white).
void PaintGenerations(const TScanHistory &history, TRaster &picture);

} // namespace rotation
