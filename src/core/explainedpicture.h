// The picture as it stands, ready to be explained pixel by pixel: the last
// scan replayed with its history (scanhistory.h) from the picture just before
// it, where that replay leaves this very picture, byte for byte; otherwise
// (no scan yet, one that failed before its scan, a picture changed since) no
// history at all, and the picture is explained as it stands, with no writes.
// What the program's explain window and the page's explain panel build after
// each "Draw", when first asked; a plain "Draw" pays nothing for it but
// keeping the picture before its scan.
#pragma once

#include "core/explanation.h"
#include "core/scanhistory.h"
#include "core/surface.h"

#include <optional>
#include <string>

namespace rotation {

// The last "Draw" as its scan started: the picture just before it and the
// scan's matrix, with the angle its entry was read as.
struct TLastScan {
    const TRaster *Before = nullptr; // none: no scan started yet
    TMatrix3 Matrix;
    double Degrees = 0;
};

class TExplainedPicture {
public:
    // `current` is copied: the explanation holds while the picture moves on.
    // `facts` says how the last "Draw" ended (its failure, if any); whether a
    // scan made the picture is found here.
    TExplainedPicture(const TDrawingSurface &current, const TLastScan &last, TRunFacts facts);
    TExplainedPicture(const TExplainedPicture &) = delete;
    TExplainedPicture &operator=(const TExplainedPicture &) = delete;

    const TPixelExplainer &Explainer() const { return *explainer_; }
    const TScanHistory &History() const { return history_; }
    const TDrawingSurface &Surface() const { return surface_; }
    const TRunFacts &Facts() const { return facts_; }
    // The totals of the scan in words (TotalsText), worked out the first time.
    const std::string &Totals();

private:
    bool Replay(const TLastScan &last);

    TDrawingSurface surface_;
    TRaster before_;
    TMatrix3 matrix_;
    TScanHistory history_;
    TRunFacts facts_;
    std::optional<TPixelExplainer> explainer_;
    std::string totals_;
};

} // namespace rotation
