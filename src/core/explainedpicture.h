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
#include "core/scanhost.h"
#include "core/scanrows.h"
#include "core/surface.h"

#include <optional>
#include <string>
#include <utility>

namespace rotation {

// What the explanation needs of the last "Draw", kept by whoever runs it
// (the program, the page): the picture just before its scan (copied into
// room kept from the first time, so a "Draw" pays that copy and nothing
// else), the scan's matrix and the angle its entry was read as (in degrees
// and radians, as the command read it); and how the last "Draw" ended.
struct TLastDraw {
    bool HasScan = false; // a scan has started since the program did
    TRaster Before;
    TMatrix3 Matrix;
    TRotationAngle Angle;
    bool FromPicture = false;      // the picture shown started from a picture of one's own, not the text
    std::string Failure;           // the last "Draw"'s error message; empty when it finished
    bool FailedBeforeScan = false; // it failed before its own scan started

    void ScanStarting(const TRaster &picture, const TMatrix3 &M, const TRotationAngle &angle)
    {
        Before = picture;
        Matrix = M;
        Angle = angle;
        HasScan = true;
    }
    // A "Draw" ended: with its error message (empty when it finished), and
    // whether its own scan had started.
    void Ended(std::string failure, bool scanned)
    {
        Failure = std::move(failure);
        FailedBeforeScan = !Failure.empty() && !scanned;
    }
};

class TExplainedPicture {
public:
    // `current` is copied: the explanation holds while the picture moves on.
    // Whether the last scan made the picture is found here.
    TExplainedPicture(const TDrawingSurface &current, const TLastDraw &last);
    // The picture of a scan stopped after a row (scanrows.h), explained as it
    // stood then: the writes so far, the chains of copies as they stood. A
    // method without a history is explained as the picture stands, with no
    // writes (TScanRows::ExplainMethod says more).
    explicit TExplainedPicture(const TScanRows &rows);
    TExplainedPicture(const TExplainedPicture &) = delete;
    TExplainedPicture &operator=(const TExplainedPicture &) = delete;

    const TPixelExplainer &Explainer() const { return *explainer_; }
    const TScanHistory &History() const { return history_; }
    const TDrawingSurface &Surface() const { return surface_; }
    const TRunFacts &Facts() const { return facts_; }
    // The totals of the scan in words (TotalsText), worked out the first time.
    const std::string &Totals();

private:
    bool Replay(const TLastDraw &last);

    TDrawingSurface surface_;
    TRaster before_;
    TMatrix3 matrix_;
    TScanHistory history_;
    TRunFacts facts_;
    std::optional<TPixelExplainer> explainer_;
    std::string totals_;
};

} // namespace rotation
