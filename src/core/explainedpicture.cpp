/*
 * Gathers what a pixel explainer needs (a copy of the surface, the picture before the scan, the
 * matrix, the history and the facts of the run) and builds the explainer from it as the last step
 * of either constructor. One constructor gets the history by running the scan again, the other
 * takes it from a scan stopped between rows.
 */
#include "core/explainedpicture.h"

#include "core/forwardscan.h"
#include "core/quiethost.h"

#include <algorithm>

namespace rotation {

// The scan's record is all the replay is for.
using TReplayHost = TQuietHost;

TExplainedPicture::TExplainedPicture(const TDrawingSurface &current, const TLastDraw &last)
    : surface_(current), history_(current.ImageWidth(), current.ImageHeight())
{
    facts_.FromPicture = last.FromPicture;
    facts_.Failure = last.Failure;
    facts_.FailedBeforeScan = last.FailedBeforeScan;
    if (last.HasScan && Replay(last)) {
        before_ = last.Before;
        matrix_ = last.Matrix;
        facts_.Degrees = last.Angle.Degrees;
        facts_.Radians = last.Angle.Radians;
        facts_.ScanStarted = true;
    } else {
        // A replay that ended in another picture has already filled the history, so an empty one
        // takes its place.
        history_ = TScanHistory(current.ImageWidth(), current.ImageHeight());
        before_ = current.Bitmap;
    }
    // Built last, because the explainer's constructor reads the history and the facts at once.
    explainer_.emplace(surface_, before_, matrix_, history_, facts_);
}

TExplainedPicture::TExplainedPicture(const TScanRows &rows)
    : surface_(rows.Surface()), history_(rows.Surface().ImageWidth(), rows.Surface().ImageHeight())
{
    facts_.FromPicture = rows.FromPicture();
    facts_.Failure = rows.Failure();
    if (rows.Method().HasHistory) {
        history_ = rows.History();
        before_ = rows.Before();
        matrix_ = rows.Plan().Matrix;
        facts_.Degrees = rows.Plan().Angle.Degrees;
        facts_.Radians = rows.Plan().Angle.Radians;
        facts_.ScanStarted = true;
    } else {
        before_ = surface_.Bitmap;
    }
    explainer_.emplace(surface_, before_, matrix_, history_, facts_);
}

bool TExplainedPicture::Replay(const TLastDraw &last)
{
    TDrawingSurface replay = surface_;
    replay.Bitmap = last.Before;
    TReplayHost host;
    try {
        ScanAndRotate(replay, last.Matrix, host, &history_);
    } catch (const std::exception &) {
        // A scan that failed fails here at the same pixel: the history says
        // where.
        ResetFloatingPointState();
    }
    const TRaster &shown = surface_.Bitmap;
    // The sizes are compared first, so that equal cannot read past the end of the replayed
    // picture.
    return replay.Bitmap.SizeInBytes() == shown.SizeInBytes() &&
           std::equal(shown.Bits(), shown.Bits() + shown.SizeInBytes(), replay.Bitmap.Bits());
}

const std::string &TExplainedPicture::Totals()
{
    // Empty means not worked out yet; TotalsText always returns some text.
    if (totals_.empty())
        totals_ = TotalsText(history_.Counts(), explainer_->CountHoles(), history_.HighestGeneration());
    return totals_;
}

} // namespace rotation
