// The picture as it stood after any row of a scan, and what each pixel held
// then: for a teacher who stops the scan, steps it a row on or back, or drags
// it to any row.
//
// Nothing here scans on its own: the scan is replayed by its method's own
// rows (TMethod::Rows, scanmethod.h) from the surface as it stood just
// before the scan, so the picture after row n is, byte for byte, the one the
// whole scan showed after its n-th row. A step on runs the next rows from
// where the picture stands; a step back replays from the start (about a
// millisecond for the forward scan of 500 x 500 with its history), so no
// picture of any row is kept.
//
// Rows are counted as done: 0 is the picture the scan started from, n the
// picture after rows 0 to n - 1 (after the n-th row), RowCount() the finished
// picture.
//
// For the forward scan the replay keeps the scan's history (scanhistory.h)
// up to the row: the writes to a pixel so far and its chain of copies as it
// stood then; TExplainedPicture (explainedpicture.h) explains a pixel from it.
// The other methods paint each row of the picture once, from the picture
// before the scan: a pixel of a row done is explained as in the finished
// picture, one of a row not yet scanned still holds what it held before.
#pragma once

#include "core/methodexplanation.h"
#include "core/scanhistory.h"
#include "core/scanmethod.h"
#include "core/surface.h"

#include <string>
#include <vector>

namespace rotation {

class TScanRows {
public:
    // `atScan` is the surface as the command left it just before the scan
    // (PrepareScan's surface: the picture the scan starts from and its world
    // window); `plan` what PrepareScan made for it. Both are copied. The
    // picture starts at row 0. `fromPicture`: the scan started from a picture
    // of one's own, not the text (for the explanation's words).
    TScanRows(const TDrawingSurface &atScan, TScanPlan plan, bool fromPicture = false);

    // The rows of the scan: the picture's height.
    int RowCount() const { return start_.ImageHeight(); }
    // The rows done in the picture as it stands.
    int Row() const { return row_; }

    // Brings the picture to the one after `rows` rows (clamped to 0 ..
    // RowCount()) and returns the rows done. Where the scan fails in a row
    // (a fault of its arithmetic, as the whole scan would fail there), it
    // stops in that row, with the pixels before the fault painted: the rows
    // after it are never reached, and Failure() says why.
    int GoTo(int rows);
    int StepForward() { return GoTo(row_ + 1); }
    int StepBack() { return GoTo(row_ - 1); }

    // The scan's error message when it failed in row Row() (the rows done
    // being those before it); empty otherwise.
    const std::string &Failure() const { return failure_; }
    bool Failed() const { return !failure_.empty(); }

    // The surface as of the row: the picture, its world window, the fields
    // the scan leaves.
    const TDrawingSurface &Surface() const { return surface_; }
    const TRaster &Picture() const { return surface_.Bitmap; }
    // The picture just before the scan.
    const TRaster &Before() const { return start_.Bitmap; }
    const TScanPlan &Plan() const { return plan_; }
    const TMethod &Method() const { return MethodOf(plan_.Method); }
    bool FromPicture() const { return fromPicture_; }

    // The forward scan's history up to the row (the pixels of later rows not
    // yet rotated). For the other methods it records nothing.
    const TScanHistory &History() const { return history_; }

    // The pixels the writes of row `row` landed on, in scan order (a pixel
    // written twice listed twice); empty for a row not yet done. For the
    // forward scan, the rotated points of that row's pixels; for the other
    // methods, the pixels of that row whose colour the scan changed.
    std::vector<TPoint> RowWrites(int row) const;
    // How many pixels the rows done have written so far, each counted once.
    long PixelsWritten() const;

    // For the methods without a history: what decided the pixel as of the
    // row. A pixel of a row done is explained as in the finished picture; of
    // one not yet scanned, its words say so. Errors of the mapping pass to
    // the caller, as in ExplainMethodPixel.
    TMethodExplanation ExplainMethod(TPoint pixel) const;

private:
    void Replay(int endRow);

    TDrawingSurface start_;
    TScanPlan plan_;
    bool fromPicture_;
    TDrawingSurface surface_;
    TScanHistory history_;
    int row_ = 0;
    std::string failure_;
};

// What decided `pixel` under a method without a history, with the scan
// stopped after `rowsDone` rows: as in the finished picture for a pixel of
// a row done; a pixel of a row not yet scanned is said to be not painted yet.
TMethodExplanation ExplainMethodPixelAsOf(const TDrawingSurface &surface, const TRaster &after,
                                          const TScanPlan &plan, TPoint pixel, int rowsDone);

// The status of a stopped scan: "row 212 of 500: 3 102 pixels written"
// (thousands set apart by a space).
std::string ScanRowStatus(const TScanRows &rows);

} // namespace rotation
