#include "core/scanhistory.h"

#include <algorithm>

namespace rotation {

TScanHistory::TScanHistory(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      landing_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), kNotRotated),
      counter_(width_, height_)
{}

void TScanHistory::Rotating(TPoint source)
{
    rotating_ = Contains(source) ? static_cast<std::int64_t>(Index(source)) : -1;
    counter_.Rotating(source);
}

void TScanHistory::Plotted(TPoint target, bool inside, bool wasNonWhite)
{
    counter_.Plotted(target, inside, wasNonWhite);
    if (rotating_ < 0)
        return;
    landing_[static_cast<std::size_t>(rotating_)] =
        inside && Contains(target) ? static_cast<std::int32_t>(Index(target)) : kOutside;
    rotating_ = -1;
}

TScanHistory::TFate TScanHistory::Fate(TPoint source) const
{
    const std::int32_t l = landing_[Index(source)];
    return l == kNotRotated ? TFate::NotRotated : (l == kOutside ? TFate::Outside : TFate::Landed);
}

TPoint TScanHistory::Target(TPoint source) const
{
    return PointAt(static_cast<std::size_t>(landing_[Index(source)]));
}

std::vector<TPoint> TScanHistory::Writers(TPoint target) const
{
    std::vector<TPoint> writers;
    const auto t = static_cast<std::int32_t>(Index(target));
    for (std::size_t i = 0; i < landing_.size(); ++i)
        if (landing_[i] == t)
            writers.push_back(PointAt(i));
    return writers;
}

std::int64_t TScanHistory::LastWriterBefore(std::size_t target, std::size_t before) const
{
    const auto t = static_cast<std::int32_t>(target);
    for (std::size_t i = before; i-- > 0;)
        if (landing_[i] == t)
            return static_cast<std::int64_t>(i);
    return -1;
}

std::vector<TPoint> TScanHistory::Chain(TPoint target) const
{
    // The scan reads the sources in index order and writes as it reads, so
    // what a source held when it was read is what the last source before it
    // wrote there. Each link lies before the one it feeds: one pass
    // backwards finds them all.
    std::vector<TPoint> chain;
    std::size_t at = Index(target);
    std::int64_t source = LastWriterBefore(at, landing_.size());
    while (source >= 0) {
        chain.push_back(PointAt(static_cast<std::size_t>(source)));
        at = static_cast<std::size_t>(source);
        source = LastWriterBefore(at, at);
    }
    return chain;
}

std::vector<std::uint32_t> TScanHistory::Generations() const
{
    // In scan order: a source read holds the generation its last writer up
    // to then gave it, and passes that plus one on to where it lands.
    std::vector<std::uint32_t> generation(landing_.size(), 0);
    for (std::size_t i = 0; i < landing_.size(); ++i)
        if (landing_[i] >= 0)
            generation[static_cast<std::size_t>(landing_[i])] = generation[i] + 1;
    return generation;
}

bool TScanHistory::FailedAt(TPoint &source) const
{
    if (rotating_ < 0)
        return false;
    source = PointAt(static_cast<std::size_t>(rotating_));
    return true;
}

int TScanHistory::HighestGeneration() const
{
    // Of the finished picture: a later write may put a copy of a lower
    // generation over a higher one.
    int highest = 0;
    for (const std::uint32_t g : Generations())
        highest = std::max(highest, static_cast<int>(g));
    return highest;
}

namespace {

const TGenerationColour &Entry(std::uint32_t generation)
{
    if (generation <= 1)
        return kGenerationColours[0];
    // 2 .. the last, then round again from 2.
    const std::uint32_t round = kGenerationColourCount - 1;
    return kGenerationColours[1 + (generation - 2) % round];
}

} // namespace

TRGB GenerationColour(std::uint32_t generation)
{
    return Entry(generation).Colour;
}

const char *GenerationColourName(std::uint32_t generation)
{
    return Entry(generation).Name;
}

void PaintGenerations(const TScanHistory &history, TRaster &picture)
{
    const std::vector<std::uint32_t> generation = history.Generations();
    const int width = std::min(history.Width(), picture.Width());
    const int height = std::min(history.Height(), picture.Height());
    for (int y = 0; y < height; ++y) {
        std::uint8_t *line = picture.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t g = generation[static_cast<std::size_t>(y) * history.Width() + x];
            if (g == 0)
                continue;
            const TRGB c = GenerationColour(g);
            std::uint8_t *p = line + 3 * static_cast<std::ptrdiff_t>(x);
            p[0] = c.B;
            p[1] = c.G;
            p[2] = c.R;
        }
    }
}

} // namespace rotation
