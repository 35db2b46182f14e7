// The entries that the rotation command and the program's "Draw" are both
// held to, with what each leaves in the picture: the core's tests run them
// on the command with the stand-in host, the widget tests through the
// program's windows. Plain data, so that either test framework takes it.
#pragma once

#include <vector>

namespace rotation::testing {

// What a run leaves in the picture.
enum class TEntryOutcome {
    // The angle is 0: every pixel of the text is plotted onto itself.
    TextTurnsRedInPlace,
    // The rotated copy falls wholly outside the picture.
    OnlyTheTextStays,
    // Beyond 2^63 the sine and cosine are taken as 0: every point lands on
    // the world origin, at kOriginPixelX, kOriginPixelY.
    OnlyTheOriginTurnsRed,
    // A white text leaves nothing to rotate.
    PictureStaysWhite,
};

struct TEntryRow {
    const char *name;  // the row's name in both layers' tests: letters and digits, as GoogleTest wants
    const char *entry; // the angle entry's text
    bool whiteText;    // the text written in white instead of the starting colour
    TEntryOutcome outcome;
};

inline constexpr TEntryRow kEntryRows[] = {
    {"Zero", "0", false, TEntryOutcome::TextTurnsRedInPlace},
    {"NegativeZero", "-0", false, TEntryOutcome::TextTurnsRedInPlace},
    {"EmptyReadsAsZero", "", false, TEntryOutcome::TextTurnsRedInPlace},
    {"WordReadsAsZero", "abc", false, TEntryOutcome::TextTurnsRedInPlace},
    {"UnderflowToZero", "1e-400", false, TEntryOutcome::TextTurnsRedInPlace},
    {"HalfTurn", "180", false, TEntryOutcome::OnlyTheTextStays},
    {"MinusQuarterTurn", "-90", false, TEntryOutcome::OnlyTheTextStays},
    {"BeyondTwoToThe63", "1e21", false, TEntryOutcome::OnlyTheOriginTurnsRed},
    {"WhiteTextAtSixty", "60", true, TEntryOutcome::PictureStaysWhite},
};

// The pixel of the world origin (0, 0) in the command's world window.
inline constexpr int kOriginPixelX = 31;
inline constexpr int kOriginPixelY = 391;

// The rows with the given outcome, in the table's order.
inline std::vector<TEntryRow> EntryRows(TEntryOutcome outcome)
{
    std::vector<TEntryRow> rows;
    for (const TEntryRow &row : kEntryRows)
        if (row.outcome == outcome)
            rows.push_back(row);
    return rows;
}

} // namespace rotation::testing
