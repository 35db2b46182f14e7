// The angle sweep: its ranges as typed, its faults against each method's own
// run counted as the renderer's --faults counts them, its parts, its CSV and
// its plot.
#include "core/command.h"
#include "core/exactscan.h"
#include "core/quiethost.h"
#include "core/sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace rotation;

namespace {

struct TGoodRange {
    const char *Text;
    long Count;
    // Entry i is compared with angle i, except the last entry, which is compared with the range's
    // last angle. The list must not be empty, as its last entry is read unconditionally.
    std::vector<std::string> Angles; // the first ones, then the last
};

// The count is the number of whole steps that fit, plus one: 0:10:3 fits 3 steps, so it has 4
// angles and ends at 9. Numbers come back in a plain form, without a plus sign, leading zeros or
// trailing zeros: "+5" gives 5, "6.000" gives 6 and ".5" gives 0.5.
TEST(SweepRange, ReadsAndWritesBackAsTyped)
{
    const TGoodRange cases[] = {
        {"-180:180:1", 361, {"-180", "-179", "180"}},
        {"0:1:0.25", 5, {"0", "0.25", "0.5", "1"}},
        {"-1.5:1.5:0.5", 7, {"-1.5", "-1", "-0.5", "1.5"}},
        {"-0.5:0.5:0.5", 3, {"-0.5", "0", "0.5"}},
        {"10:10:5", 1, {"10", "10"}},
        {"0:10:3", 4, {"0", "3", "9"}}, // TO itself only if a step reaches it
        {"+5:6.000:1", 2, {"5", "6"}},
        {".5:2.:0.75", 3, {"0.5", "1.25", "2"}},
        {"-180:180:0.1", kMostSweepAngles, {"-180", "-179.9", "180"}},
        {"0.000001:0.000003:0.000001", 3, {"0.000001", "0.000002", "0.000003"}},
        {"-1000000000:1000000000:1000000000", 3, {"-1000000000", "0", "1000000000"}},
        {"007:8:1", 2, {"7", "8"}},
    };
    for (const TGoodRange &c : cases) {
        SCOPED_TRACE(c.Text);
        TSweepRange r;
        std::string error;
        ASSERT_TRUE(ParseSweepRange(c.Text, r, error)) << error;
        EXPECT_EQ(r.Count, c.Count);
        for (std::size_t i = 0; i + 1 < c.Angles.size(); ++i)
            EXPECT_EQ(r.AngleText(static_cast<long>(i)), c.Angles[i]);
        EXPECT_EQ(r.AngleText(r.Count - 1), c.Angles.back());
    }
}

// Each message is looked for as a part of the error, so a case may give only a piece of it. The
// parts are judged from the left: "::" complains of FROM though all three are empty. The escape
// character comes back as visible text, so the message cannot steer a terminal. 0:360:0.01 fits
// 36000 steps and therefore counts 36001 angles.
TEST(SweepRange, RefusesWithWhatIsWrong)
{
    const std::pair<const char *, const char *> cases[] = {
        {"1:0:1", "TO '0' is below FROM '1'"},
        {"0:1:0", "STEP '0' is not above 0"},
        {"0:1:-1", "STEP '-1' is not above 0"},
        {"0:1:0.0", "STEP '0.0' is not above 0"},
        {"a:1:1", "FROM 'a' is not a number"},
        {"0:1e2:1", "TO '1e2' is not a number"},
        {"0:1: 1", "STEP ' 1' is not a number"},
        {"0:1:.", "STEP '.' is not a number"},
        {"::", "FROM '' is not a number"},
        {"0:1:inf", "STEP 'inf' is not a number"},
        {"0:1", "'0:1' is not FROM:TO:STEP"},
        {"0:1:1:1", "is not FROM:TO:STEP"},
        {"", "is not FROM:TO:STEP"},
        {"0:360:0.01", "'0:360:0.01' holds 36001 angles; at most 3601"},
        {"0:1:0.0000001", "STEP '0.0000001' has more than 6 decimals"},
        {"0:1000000001:1", "TO '1000000001' is beyond 1000000000 degrees"},
        {"-99999999999999999999:0:1", "is beyond 1000000000 degrees"},
        {"0:1:\x1b[31m", "STEP '\\x1b[31m' is not a number"},
    };
    for (const auto &[text, message] : cases) {
        SCOPED_TRACE(text);
        TSweepRange r;
        std::string error;
        EXPECT_FALSE(ParseSweepRange(text, r, error));
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

// A small picture with ink near the world origin (about pixel (4, 50)):
// a block of black and a grey edge, which the point methods ink whole.
TRaster Start()
{
    TRaster r;
    r.SetSize(64, 64);
    std::memset(r.Bits(), 255, r.SizeInBytes());
    // The block covers columns 10 to 33 and rows 30 to 43. Only column 33 is grey, which makes 14
    // grey pixels, the number the extra count at angle 0 rests on.
    for (int y = 30; y < 44; ++y)
        for (int x = 10; x < 34; ++x)
            std::memset(r.ScanLine(y) + 3 * x, x == 33 ? 150 : 0, 3);
    return r;
}

// The faults of one method at one angle the way rotation-render --faults
// counts them: the whole command run with an observer, the exact rotation's
// coverage made from the picture before the scan.
TScanFaults FaultsOfARun(TScanMethod m, const char *angle, const TRaster &start)
{
    TDrawingSurface s;
    s.SetDrawingSize(start.Width(), start.Height());
    TQuietHost host;
    TMethodInk ink(start.Width(), start.Height());
    TScanPlan plan = PrepareScan(s, angle, host, m, &start);
    // PrepareScan is the only step here that is handed the starting picture, and the scan writes
    // over it, so the copy has to be taken between the two.
    const TRaster before = s.Bitmap;
    ScanPlanRows(s, plan, 0, s.ImageHeight(), host, &ink);
    TMatrix3 rotation;
    // The exact rotation uses the radians held by the plan, so both sides turn by the same double
    // and no difference comes from reading the angle twice.
    s.RotationMatrix(rotation, plan.Angle.Radians);
    TPixelGrid exact(start.Width(), start.Height());
    exact.Values = ExactCoverage(s, before, rotation).Ink;
    TPixelGrid painted = ink.Painted();
    // A method with a coverage function of its own is judged by that; for the others the grid
    // gathered by the observer during the scan stands.
    if (MethodOf(m).Coverage)
        painted.Values = MethodOf(m).Coverage(s, plan);
    return CountFaults(exact, painted, before, ink);
}

// The sweep's results are matched to the methods by position, so the sizes must agree before the
// loop indexes both. Comparing with a separate full run per method would show any state that leaks
// from one method to the next within SweepAngle.
TEST(Sweep, EveryMethodAsItsOwnRunCountsIt)
{
    const TRaster start = Start();
    for (const char *angle : {"0", "-10", "30", "45", "60", "90", "-135.5", "180"}) {
        const TSweepRow row = SweepAngle(angle, start);
        ASSERT_EQ(row.Methods.size(), Methods().size());
        EXPECT_EQ(row.Angle, angle);
        for (std::size_t i = 0; i < Methods().size(); ++i) {
            SCOPED_TRACE(std::string(angle) + " " + Methods()[i].Name);
            const TScanFaults want = FaultsOfARun(Methods()[i].Id, angle, start);
            const TSweepFaults &got = row.Methods[i];
            ASSERT_TRUE(got.Done) << got.Error;
            EXPECT_EQ(got.Missed, want.Missed);
            EXPECT_EQ(got.Extra, want.Extra);
            EXPECT_EQ(got.WrittenMoreThanOnce, want.WrittenMoreThanOnce);
        }
    }
}

TEST(Sweep, TheFixtureShowsTheFaults)
{
    // The forward scan's holes and double writes at 30; none at 0 but the
    // grey edge inked whole; the shears write nothing twice; the reference
    // has no fault of its own.
    const TRaster start = Start();
    const TSweepRow at30 = SweepAngle("30", start);
    EXPECT_GT(at30.Methods[0].Missed, 0);
    EXPECT_GT(at30.Methods[0].WrittenMoreThanOnce, 0);
    const TSweepRow at0 = SweepAngle("0", start);
    EXPECT_EQ(at0.Methods[0].Missed, 0);
    // One extra pixel for each of the 14 rows of the grey edge, which the forward scan inks whole
    // even when nothing turns.
    EXPECT_EQ(at0.Methods[0].Extra, 14);
    for (const TSweepRow *row : {&at0, &at30}) {
        EXPECT_EQ(row->Methods[2].WrittenMoreThanOnce, 0);
        const TSweepFaults &exact = row->Methods.back();
        // One comparison covers three counts, since none of them can be below 0.
        EXPECT_EQ(exact.Missed + exact.Extra + exact.WrittenMoreThanOnce, 0);
    }
}

// 1e400 exceeds the largest double, about 1.8e308, so reading the angle already fails. The CSV
// line keeps the angle as typed and leaves three empty fields per method, so that the columns
// still line up.
TEST(Sweep, AnAngleTheCommandRefusesFailsEveryMethodAlike)
{
    const TSweepRow row = SweepAngle("1e400", Start());
    for (const TSweepFaults &f : row.Methods) {
        EXPECT_FALSE(f.Done);
        EXPECT_EQ(f.Error, "Floating point overflow");
    }
    const std::string line = SweepCsvLine(row);
    EXPECT_EQ(line, "1e400" + std::string(3 * Methods().size(), ',') + "\n");
}

// Next returns the angles finished so far, not those of the call: with 5 angles, calls of 2 return
// 2, 4, 5 and then 5 again. Asking for more than is left is allowed.
TEST(Sweep, InPartsAsInOne)
{
    TSweepRange r;
    std::string error;
    ASSERT_TRUE(ParseSweepRange("-20:20:10", r, error));
    const TRaster start = Start();
    TSweep whole(r, start);
    EXPECT_EQ(whole.Next(100), 5);
    EXPECT_TRUE(whole.Finished());
    TSweep parts(r, start);
    EXPECT_EQ(parts.Next(2), 2);
    EXPECT_FALSE(parts.Finished());
    EXPECT_EQ(parts.Next(2), 4);
    EXPECT_EQ(parts.Next(2), 5);
    EXPECT_EQ(parts.Next(2), 5);
    TSweep steps(r, start);
    long finishing = 0;
    long taken = 0;
    while (!steps.Finished()) {
        // Step returns true only when it completes an angle, so adding up the results counts
        // finished rows while taken counts the steps.
        finishing += steps.Step();
        ++taken;
    }
    EXPECT_FALSE(steps.Step());
    EXPECT_EQ(finishing, 5);
    // The reference, then every method, at each angle.
    EXPECT_EQ(taken, 5 * static_cast<long>(Methods().size() + 1));
    for (long i = 0; i < 5; ++i)
        for (const TSweep *s : {&parts, &steps})
            EXPECT_EQ(SweepCsvLine(s->Rows()[i]), SweepCsvLine(whole.Rows()[i]));
    EXPECT_EQ(parts.Rows()[1].Angle, "-10");
    EXPECT_EQ(SweepSvg(parts), SweepSvg(whole));
}

TEST(Sweep, CsvHeaderNamesEveryColumn)
{
    const std::string header = SweepCsvHeader();
    // Searching backwards from position 0 can only match at the start, so this tests a prefix. The
    // angle's column plus three per method gives exactly 3 commas per method.
    EXPECT_EQ(header.rfind("angle,forward-missed,forward-extra,forward-written-more-than-once,inverse-missed", 0),
              0u);
    EXPECT_EQ(std::count(header.begin(), header.end(), ','), static_cast<long>(3 * Methods().size()));
    const TSweepRow row = SweepAngle("30", Start());
    const std::string line = SweepCsvLine(row);
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), static_cast<long>(3 * Methods().size()));
    EXPECT_EQ(line.rfind("30," + std::to_string(row.Methods[0].Missed) + ",", 0), 0u);
}

TEST(Sweep, CsvLinesReadBackAsWritten)
{
    const TRaster start = Start();
    for (const char *angle : {"-10", "30", "1e400"}) {
        const TSweepRow row = SweepAngle(angle, start);
        std::string line = SweepCsvLine(row);
        // The reader takes a line without its newline.
        line.pop_back();
        TSweepRow back;
        ASSERT_TRUE(ReadSweepCsvLine(line, back)) << line;
        // The written forms are compared, not the rows, because a failed method's error text has
        // no place in the CSV. The line for 1e400, with its empty fields, must read back too.
        EXPECT_EQ(SweepCsvLine(back), SweepCsvLine(row));
    }
    TSweepRow row;
    // Refused are too few or too many fields, an empty angle, a method with only some of its three
    // fields filled, and a field that is not a number.
    for (const char *bad :
         {"", "30", "30,1,2,3", ",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", "30,0,,0,0,0,0,0,0,0,0,0,0,0,0,0",
          "30,0,x,0,0,0,0,0,0,0,0,0,0,0,0,0", "30,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"})
        EXPECT_FALSE(ReadSweepCsvLine(bad, row)) << bad;
}

TEST(Sweep, RowsTakenFromElsewherePlotAsTheirOwn)
{
    TSweepRange r;
    std::string error;
    ASSERT_TRUE(ParseSweepRange("-20:20:10", r, error));
    const TRaster start = Start();
    TSweep whole(r, start);
    whole.Next(5);
    TSweep taken(r, start);
    // Six rows are handed over for a range of five angles; the surplus one must not show in the
    // plot.
    taken.TakeRows(
        {whole.Rows()[0], whole.Rows()[1], whole.Rows()[2], whole.Rows()[3], whole.Rows()[4], whole.Rows()[4]});
    EXPECT_TRUE(taken.Finished());
    EXPECT_EQ(SweepSvg(taken), SweepSvg(whole));
}

std::size_t Occurrences(const std::string &text, const std::string &what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(Sweep, PlotSpansTheRangeAndNamesEveryMethod)
{
    TSweepRange r;
    std::string error;
    ASSERT_TRUE(ParseSweepRange("-90:90:45", r, error));
    TSweep sweep(r, Start());
    // Half done: the axes span the whole range already, a line per method
    // and kind of fault.
    sweep.Next(2);
    // Only -90 and -45 are done here, yet the axis already runs to 90 and each method has its
    // three lines.
    const std::string svg = SweepSvg(sweep);
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    EXPECT_NE(svg.find("data-from=\"-90\" data-to=\"90\""), std::string::npos);
    EXPECT_EQ(Occurrences(svg, "<polyline"), 3 * Methods().size());
    for (const TMethod &m : Methods())
        EXPECT_NE(svg.find(std::string(">") + m.Name + "</text>"), std::string::npos) << m.Name;
    for (const char *kind : {"missed:", "extra:", "written more than once"})
        EXPECT_NE(svg.find(kind), std::string::npos) << kind;
    // -60 is not an angle of this sweep, whose step is 45, so the axis labels are chosen apart
    // from the angles.
    EXPECT_NE(svg.find(">-60</text>"), std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    // Every method's line differs from the others' in its dash or colour.
    EXPECT_EQ(Occurrences(svg, "stroke-dasharray"), 4 * (3 + 1));
}

} // namespace
