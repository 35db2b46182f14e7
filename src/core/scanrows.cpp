/*
 * Replays a prepared scan up to a chosen row and reports what the rows done have written. An
 * untouched start surface is kept beside a working one: going on paints further rows on the
 * working surface, while going back copies the start again and repaints from row 0. Surface,
 * history, row count and failure text describe the same moment and are reset together. The queries
 * then read the history for a method that has one, and otherwise compare the two pictures.
 */
#include "core/scanrows.h"

#include "core/command.h"
#include "core/fpu.h"
#include "core/numbertext.h"
#include "core/quiethost.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace rotation {

namespace {

bool SamePixel(const std::uint8_t *a, const std::uint8_t *b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// Works from the right, so an insertion never shifts a position still to be visited: 1234567
// becomes "1234 567", then "1 234 567". A minus sign is not counted as a digit, so -123 stays
// whole.
std::string GroupedThousands(long n)
{
    std::string digits = std::to_string(n);
    const std::size_t first = digits[0] == '-' ? 1 : 0;
    for (std::size_t at = digits.size(); at > first + 3;) {
        at -= 3;
        digits.insert(at, " ");
    }
    return digits;
}

} // namespace

TScanRows::TScanRows(const TDrawingSurface &atScan, TScanPlan plan, bool fromPicture)
    : start_(atScan), plan_(std::move(plan)), fromPicture_(fromPicture), surface_(atScan),
      history_(atScan.ImageWidth(), atScan.ImageHeight())
{
    // The dirty rectangle of the copy is the caller's business, not the
    // replay's: it starts from nothing changed.
    start_.TakeDirtyRect();
    surface_.TakeDirtyRect();
}

// Expects endRow within 0 to RowCount(), which GoTo ensures by clamping.
void TScanRows::Replay(int endRow)
{
    // On from where the picture stands, or again from the start: the
    // forward scan reads what it wrote, so no row can be undone in place.
    if (endRow < row_ || Failed()) {
        // All four are reset together; a history kept from the earlier run would mix its landings
        // with those of the replay.
        surface_ = start_;
        history_ = TScanHistory(start_.ImageWidth(), start_.ImageHeight());
        row_ = 0;
        failure_.clear();
    }
    if (endRow == row_)
        return;
    TQuietHost host;
    // Without a history the observer is null, and the scan runs without reporting its pixels.
    TScanObserver *observer = Method().HasHistory ? &history_ : nullptr;
    try {
        // A row at a time, so that a fault leaves the rows done known.
        for (; row_ < endRow; ++row_)
            ScanPlanRows(surface_, plan_, row_, row_ + 1, host, observer);
    } catch (const std::exception &e) {
        // Reset at once, so that the fault leaves nothing behind for later arithmetic. row_ still
        // names the failed row, because the increment was not reached.
        ResetFloatingPointState();
        failure_ = e.what();
    }
}

int TScanRows::GoTo(int rows)
{
    // Clamping lets StepBack at row 0 and StepForward at the last row ask for a row outside the
    // range and simply stay.
    rows = std::clamp(rows, 0, RowCount());
    // The rows after a fault are never reached.
    if (rows < row_ || (rows > row_ && !Failed()))
        Replay(rows);
    return row_;
}

std::vector<TPoint> TScanRows::RowWrites(int row) const
{
    std::vector<TPoint> writes;
    // A row that failed partway has index row_, so it counts as not done and gives an empty list.
    if (row < 0 || row >= row_)
        return writes;
    const int width = surface_.ImageWidth();
    if (Method().HasHistory) {
        for (int x = 0; x < width; ++x) {
            const TPoint source{x, row};
            if (history_.Fate(source) == TScanHistory::TFate::Landed)
                writes.push_back(history_.Target(source));
        }
        return writes;
    }
    // A pixel painted in the colour it already had does not show up in this comparison.
    const std::uint8_t *now = surface_.Bitmap.ScanLine(row);
    const std::uint8_t *before = start_.Bitmap.ScanLine(row);
    for (int x = 0; x < width; ++x)
        if (!SamePixel(now + 3 * x, before + 3 * x))
            writes.push_back(TPoint{x, row});
    return writes;
}

long TScanRows::PixelsWritten() const
{
    long count = 0;
    const int width = surface_.ImageWidth();
    const int height = surface_.ImageHeight();
    if (Method().HasHistory) {
        // Several sources can land on one pixel, so targets are marked and only the first landing
        // counts: three sources on one pixel add 1.
        std::vector<bool> written(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), false);
        // Every pixel: those not yet read are not rotated.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const TPoint source{x, y};
                if (history_.Fate(source) != TScanHistory::TFate::Landed)
                    continue;
                const TPoint t = history_.Target(source);
                const std::size_t i = static_cast<std::size_t>(t.Y) * width + static_cast<std::size_t>(t.X);
                count += !written[i];
                written[i] = true;
            }
        return count;
    }
    // Rows can simply be added up: each lists only pixels of its own row, so none is counted
    // twice.
    for (int y = 0; y < row_; ++y)
        count += static_cast<long>(RowWrites(y).size());
    return count;
}

TMethodExplanation TScanRows::ExplainMethod(TPoint pixel) const
{
    return ExplainMethodPixelAsOf(surface_, surface_.Bitmap, plan_, pixel, row_);
}

TMethodExplanation ExplainMethodPixelAsOf(const TDrawingSurface &surface, const TRaster &after,
                                          const TScanPlan &plan, TPoint pixel, int rowsDone)
{
    // With 3 rows done, rows 0 to 2 are explained as finished and row 3 is the first one not
    // painted yet.
    if (pixel.Y < rowsDone)
        return ExplainMethodPixel(surface, after, plan, pixel);
    TMethodExplanation e;
    e.Words = "Not painted yet: the scan has done " + std::to_string(rowsDone) + " of its " +
              std::to_string(surface.ImageHeight()) + " rows, and pixel " + PixelText(pixel) +
              " keeps the colour it had before the scan.\n";
    e.Fields.emplace_back("painted", "false");
    return e;
}

std::string ScanRowStatus(const TScanRows &rows)
{
    return "row " + std::to_string(rows.Row()) + " of " + std::to_string(rows.RowCount()) + ": " +
           GroupedThousands(rows.PixelsWritten()) + " pixels written";
}

} // namespace rotation
