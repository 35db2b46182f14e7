// --explain --json: the explanation of one pixel as one JSON object, the
// fields of which the manual page lists.
#pragma once

#include "core/explanation.h"

#include <QByteArray>

namespace rotation::render {

// The object, indented, with a line break at its end.
QByteArray ExplanationJson(const TPixelExplanation &explanation, const TRunFacts &facts);

} // namespace rotation::render
