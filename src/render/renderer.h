// rotation-render's work: the program's "Draw" on a picture of its own, with
// no window, and what it can tell about the scan.
#pragma once

#include "core/command.h"
#include "core/explanation.h"
#include "core/methodexplanation.h"
#include "core/scancounter.h"
#include "core/scanfaults.h"
#include "core/scanhistory.h"
#include "core/startup.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rotation::render {

struct TRenderOptions {
    std::string Angle = kStartEntry; // the entry text, converted as the program does
    TFontDesc Font = StartupTextFont();
    int Size = kPictureSize; // the picture is Size x Size
    bool Stats = false;      // count what the scan does (slower)
    // Count the method's faults against the exact rotation and its round
    // trip (--faults; slower still, and some 17 bytes a pixel more).
    bool Faults = false;
    // The program's scan, or another method of the table (scanmethod.h) for
    // comparison.
    TScanMethod Method = TScanMethod::Forward;
    // --before: the picture as it stands before the scan is wanted, in
    // Before. KeepsBefore() is whether it is kept at all: the counts and the
    // explanation need it too.
    bool WantBefore = true;
    // A picture of one's own takes the text's place (--from): room for it
    // is taken with the others, in From.
    bool FromPicture = false;
    // Keep the scan's history, to explain pixels (--explain: the picture
    // before the scan too) or to paint them by generation (--generations).
    bool Explain = false;
    bool Generations = false;
    // --scale: the still pictures written at Scale x, every pixel a block;
    // each made as it is written, after the scan (memory.h counts it).
    int Scale = 1;
    // Turn the copy alone back by the negated angle with the same method
    // (--round-trip), into RoundTripPicture.
    bool RoundTrip = false;
    // --rows: the scan stops after this many rows (0: before its first),
    // the picture, the counts and the explanation as they stand then; -1
    // for the whole scan.
    int Rows = -1;
    // The picture before the scan is the start of the angle sweep (--sweep).
    bool Sweep = false;
    // The faults' reference, the exact rotation's coverage of the picture
    // before the scan, when the caller has it already: it is the same for
    // every method (--compare), and takes longer than most methods' scans.
    // Null: worked out here.
    std::shared_ptr<const TExactCoverage> ExactReference;

    bool KeepsBefore() const { return WantBefore || Stats || Faults || Explain || RoundTrip || Sweep; }
    // The faults need where the method's ink went, pixel by pixel.
    bool CountsInk() const { return Faults || RoundTrip; }
    bool KeepsHistory() const { return (Explain && MethodOf(Method).HasHistory) || Generations; }
    // The bytes the pictures and the counts take: 3 a pixel (rows padded to
    // 4 bytes), 3 more for the picture before the scan, 3 more for a picture
    // to start from, 1/4 for the counts (the history's own with a history),
    // 4 for the history and 1/8 more to explain.
    std::uint64_t PictureBytes() const;
};

// What the scan did, and what it left.
struct TScanStats {
    // The scan's counts (scancounter.h); for a method that turns pixels
    // back, Read is the non-white pixels of the picture it read from.
    TScanCounts Counts;
    long Holes = 0;       // pixels the exact rotation covers that no plot reached
    TScanFaults Faults;   // against the exact rotation (scanfaults.h)
    TRoundTrip RoundTrip; // the copy alone turned back
};

// The counts under the names --stats gives them, in its order: its lines,
// and the fields of the explanation's JSON.
struct TStatsName {
    const char *Name;
    long (*Count)(const TScanStats &);
};
inline constexpr TStatsName kStatsNames[] = {
    {"nonwhite", [](const TScanStats &s) { return s.Counts.Read; }},
    {"plotted", [](const TScanStats &s) { return s.Counts.Writes; }},
    {"dropped", [](const TScanStats &s) { return s.Counts.Outside; }},
    {"onto-nonwhite", [](const TScanStats &s) { return s.Counts.OntoNonWhite; }},
    {"rotated-again", [](const TScanStats &s) { return s.Counts.RotatedAgain; }},
    {"holes", [](const TScanStats &s) { return s.Holes; }},
};

class TRenderer {
public:
    // Takes all the memory the run needs (PictureBytes()), so that a size too
    // large fails here, with std::bad_alloc, and not halfway through.
    explicit TRenderer(TRenderOptions options);
    ~TRenderer();
    TRenderer(TRenderer &&) noexcept;

    // Runs the command once. Returns false, with the program's message in
    // Error, when the command fails; the picture then stands as it was when
    // the error was raised. An exception from OnRow ends the run and passes
    // to the caller.
    bool Run();

    const TRenderOptions &Options() const { return options_; }

    // Called after every finished row, with the row's index.
    std::function<void(int row)> OnRow;
    // Called once the picture stands as the scan finds it, just before the
    // first row.
    std::function<void()> OnScanStart;
    // With the counts: called after every row of the count of the holes,
    // which follows the scan, with the row's index.
    std::function<void(int row)> OnHolesRow;

    TDrawingSurface Surface;
    std::string Error;
    TScanStats Stats;
    bool ScanStarted = false;
    TRaster Before; // the picture just before the scan (or at the error), when kept
    // The picture the scan starts from (--from), of the picture's size, in
    // place of the cleared picture with its text; empty for the text. White
    // from the start when FromPicture, for the caller to fill.
    TRaster From;
    // With RoundTrip: the picture before the scan as the round trip brought
    // it back (the core's RoundTripPicture: restored pixels black, lost and
    // added ones in their colours, the rest white).
    TRaster RoundTripPicture;

    // The text font for a picture of `size` pixels: the height scales with it.
    static TFontDesc ScaledFont(const TFontDesc &font, int size);

    // After a Run that succeeded, with the history kept: the scan's record,
    // and (with Explain) the explainer of its pixels, which refers to this
    // renderer's pictures.
    const TScanHistory *History() const { return history_.get(); }
    TPixelExplainer Explainer() const;
    // After a Run that succeeded, for a method without a history: what
    // decided the pixel under it.
    TMethodExplanation ExplainByMethod(TPoint pixel) const;
    // After a Run that counted the faults: the exact rotation's coverage
    // they were counted against (for another method's run on the same
    // picture: TRenderOptions::ExactReference).
    std::shared_ptr<const TExactCoverage> ExactReference() const { return reference_; }

private:
    class THost;
    class TObservers;
    struct TRowsDone {};
    void CountHoles();
    void CountFaults();
    std::vector<double> BlendedCoverage(std::shared_ptr<const TExactCoverage> exact) const;
    // The rows the scan did: all of them, or those of --rows.
    int ScannedRows() const;
    // The scan's counter: the history's when there is one.
    const TScanCounter &Counter() const { return history_ ? history_->Counter() : *counter_; }
    TRenderOptions options_;
    TMatrix3 scanMatrix_;  // the matrix the scan ran with
    TRotationAngle angle_; // the angle as the command read it
    std::unique_ptr<TScanCounter> counter_;
    std::unique_ptr<TScanHistory> history_;
    std::unique_ptr<TMethodInk> ink_;
    std::shared_ptr<const TExactCoverage> reference_;
};

} // namespace rotation::render
