// rotation-render --compare: every method of the table on the same picture,
// side by side, each labelled with its name and its faults.
#pragma once

#include "render/renderer.h"

#include <QImage>

#include <string>
#include <vector>

namespace rotation::render {

struct TMethodFigures {
    const TMethod *Method = nullptr;
    bool Done = false;
    std::string Error; // the command's message when it failed
    TScanStats Stats;
};

// Runs the command once for every method of the table, with `options` (the
// faults counted, no history), from `from` when it is a picture (else the text),
// and lays the pictures side by side, each with its label beneath. The
// figures of every method go to `figures`, in the table's order.
TRaster CompareMethods(const TRenderOptions &options, const TRaster &from, std::vector<TMethodFigures> &figures);

// A method's label: its name and faults.
std::string FiguresLabel(const TMethodFigures &figures);

} // namespace rotation::render
