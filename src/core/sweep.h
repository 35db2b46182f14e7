// The angle sweep: the faults of every method of the table (scanfaults.h:
// missed, extra, written more than once) for each angle of a range, on one
// start picture; computed an angle or a few at a time, so that a host can
// stay responsive between the parts (the page), and drawn as one plot, the
// same drawing for the renderer's file and the page.
#pragma once

#include "core/raster.h"
#include "core/scanfaults.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rotation {

// The most angles a range may hold: -180:180:0.1.
inline constexpr long kMostSweepAngles = 3601;
// Limits of a range's numbers: this many decimals at most, and at most this
// far from 0, so that every angle of the range is a whole number of the
// finest step and is written back as the user would type it.
inline constexpr int kMostSweepDecimals = 6;
inline constexpr double kLargestSweepAngle = 1e9;

// FROM:TO:STEP, read as decimals: the angles FROM, FROM + STEP, ... up to TO
// (and TO itself when a whole number of steps reaches it).
struct TSweepRange {
    std::int64_t First = 0; // FROM, in units of 10^-Decimals
    std::int64_t Step = 1;
    long Count = 0; // angles in the range
    int Decimals = 0;

    // The i-th angle as the user would type it: "-179.5", "0", "12.25".
    std::string AngleText(long i) const;
};

// Reads "FROM:TO:STEP". On an error returns false with what is wrong in
// `error` (the text quoted), e.g. STEP not above 0 or TO below FROM.
bool ParseSweepRange(std::string_view text, TSweepRange &range, std::string &error);

// One method's faults at one angle; Error is the command's message when the
// method failed at that angle (Done false).
struct TSweepFaults {
    bool Done = false;
    std::string Error;
    long Missed = 0;
    long Extra = 0;
    long WrittenMoreThanOnce = 0;
};

struct TSweepRow {
    std::string Angle;                 // as TSweepRange::AngleText
    std::vector<TSweepFaults> Methods; // in the table's order (Methods())
};

class TSweep {
public:
    // `start` is the picture every scan starts from (the text, or the
    // user's picture), as the command takes a start picture: copied.
    TSweep(const TSweepRange &range, const TRaster &start);

    long Count() const { return range_.Count; }
    long Done() const { return static_cast<long>(rows_.size()); }
    bool Finished() const { return Done() == Count(); }
    // Computes the next `angles` angles (fewer at the end); returns how many
    // are done in all.
    long Next(long angles = 1);
    // The next part of the work, smaller than an angle (a few milliseconds
    // at 500 x 500): the exact rotation at the next angle, or one method
    // there. Returns true when it finished an angle, false otherwise (and
    // when all are done).
    bool Step();

    const TSweepRange &Range() const { return range_; }
    const std::vector<TSweepRow> &Rows() const { return rows_; }
    // The first angles' rows as others worked them out (the parts of a
    // range that workers of their own swept, put together in its order),
    // in place of those done here: for the plot and the CSV. At most
    // Count() of them.
    void TakeRows(std::vector<TSweepRow> rows);

    // An angle under way.
    struct TPartial {
        bool Started = false;
        bool Prepared = false; // the command got past the angle
        std::string Failure;   // its message when not
        TPixelGrid Exact;      // the exact rotation's coverage
        TRaster Before;        // the picture before the scan
        TSweepRow Row;         // the methods done so far
    };
    static void StartAngle(std::string_view angle, const TRaster &start, TPartial &p);
    static void NextMethod(const TRaster &start, TPartial &p);

private:
    TSweepRange range_;
    TRaster start_;
    std::vector<TSweepRow> rows_;
    TPartial partial_;
};

// The faults of every method at one angle (entry text), on `start`.
TSweepRow SweepAngle(std::string_view angle, const TRaster &start);

// The CSV: a header line, then a line for every angle done; a method that
// failed at an angle leaves its cells empty.
std::string SweepCsvHeader();
std::string SweepCsvLine(const TSweepRow &row);
// A line of that CSV read back (without its line break), or false when it
// is not one: its angle, and a method's cells empty or all three numbers.
bool ReadSweepCsvLine(std::string_view line, TSweepRow &row);

// The plot of the angles done, as SVG: a panel for each kind of fault, a
// line for every method in a colour and a dash of its own, named in a
// legend. The svg element carries the range it spans (data-from, data-to,
// in degrees) and where (data-left, data-right, in its own units) so that a
// host can tell the angle under a point.
std::string SweepSvg(const TSweep &sweep);

} // namespace rotation
