// --explain --json: the explanation of one pixel as one JSON object, the
// fields of which the manual page lists.
#pragma once

#include "core/explanation.h"
#include "core/methodexplanation.h"

#include <QByteArray>

namespace rotation::render {

struct TScanStats;

// The object, indented, with a line break at its end; with `stats`
// (--stats), the counts in it too.
QByteArray ExplanationJson(const TPixelExplanation &explanation, const TRunFacts &facts,
                           const TScanStats *stats = nullptr);
// The same for a method without a history, from its fields.
QByteArray MethodExplanationJson(const TMethodExplanation &explanation);

} // namespace rotation::render
