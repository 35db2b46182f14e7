// The core as the page in a browser sees it: a handful of plain C functions
// over one picture in the module's memory. "Draw" runs in two parts, so that
// the page can show the picture between them: rotation_prepare (the entry's
// conversion, the clear, the world window, the text, the matrix) and then
// rotation_scan, called again and again for the next rows until the scan is
// done. The page draws the text itself, with the browser's canvas, into the
// same bytes: the core calls it back through rotation_text_out. A picture of
// the user's own takes the place of the text as in rotation-render --from.
//
// After a "Draw", the explain panel asks here why a pixel is what it is:
// the core's explanation of the picture as it stands (explainedpicture.h),
// from the picture kept just before the scan, in the core's words, with the
// two magnified views as plain numbers; and the picture painted by
// generation of copy, for the screen only.
//
// The rules the page shares with the program come from here too (the
// reading of seconds, the font sizes), or from constants.json, which the
// build writes from the same constants (siteconstants.cpp); none is written
// again in JavaScript.
#include "core/angletext.h"
#include "core/command.h"
#include "core/explainedpicture.h"
#include "core/explanation.h"
#include "core/explanationfigure.h"
#include "core/fontsize.h"
#include "core/forwardscan.h"
#include "core/fpu.h"
#include "core/methodexplanation.h"
#include "core/quiethost.h"
#include "core/scanhistory.h"
#include "core/scanmethod.h"
#include "core/scanrows.h"
#include "core/seconds.h"
#include "core/sweep.h"
#include "wasm/json.h"
#include "wasm/lab.h"
#include "wasm/pngpicture.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace rotation;

// The page's TextOut: draws `text` (UTF-8) with the chosen font so that the
// top-left corner of its first cell is at pixel (x, y), straight into the
// picture's bytes, before it returns.
EM_JS(void, rotation_text_out, (int x, int y, const char *text), { Module.textOut(x, y, UTF8ToString(text)); });

class TPageHost final : public TCommandHost {
public:
    void TextOut(int X, int Y, const std::string &text) override;
    // The page's events are handled between the parts of the command, once
    // rotation_prepare has returned: nothing is pending inside it. A picture
    // of one's own is the command's start picture, as for rotation-render
    // --from.
    void ProcessMessages() override;
    void AngleRead(const TRotationAngle &angle) override;
    // The page shows the rows done once each call of rotation_scan returns.
    void RowFinished(int) override {}
};

struct TDraw {
    TDrawingSurface surface;
    TPageHost host;
    TScanPlan plan;
    TScanMethod method = TScanMethod::Forward;      // what the next "Draw" rotates by
    TScanMethod drawnMethod = TScanMethod::Forward; // what the last one did
    // The picture is as the last scan left it, finished, nothing changed
    // since.
    bool scanDone = false;
    bool byMethod = false; // the last pixel was explained by a method without a history
    std::string methodWords;
    // The method's plan as its scan had it, built again once for all the
    // pixels explained (the exact rotation's coverage takes a while).
    std::unique_ptr<TScanPlan> methodPlan;
    int nextRow = 0; // the scan's next row
    bool scanning = false;
    std::string error;  // the last command's message, as the error box shows it
    TPixelRect changed; // what rotation_take_changed found
    // The scan bar's: the last scan as it stood after any row (made from
    // the surface and plan kept at its start when first asked for, then
    // brought to the row shown), whether it is paused or was stopped, and
    // whether an earlier row's picture is shown, the one the scan has got
    // to kept aside meanwhile.
    bool hasScan = false;
    TDrawingSurface atScan;
    std::optional<TScanRows> rows;
    bool paused = false;
    bool stopped = false;
    bool away = false;
    TRaster live;
    TPixelRect landed; // what rotation_row_landed found
    TRaster own;       // the user's picture, when "Draw" scans it instead of the text
    bool useOwn = false;
    TRotationAngle angle;     // what the last "Draw" that got to its scan read the entry as
    TRotationAngle readAngle; // what the "Draw" under way read it as
    std::string text;         // a string handed back to the page

    // What the explain panel needs of the last "Draw": the picture just
    // before its scan (copied into room kept from the first time, so a
    // "Draw" pays a copy of 750 kB and nothing else), its matrix and angle;
    // and how it ended.
    TLastDraw last;
    bool drawn = false;      // some "Draw" has ended
    bool ownUndrawn = false; // a picture of one's own is shown as it is, no "Draw" since
    bool inPrepare = false;  // in rotation_prepare: an error ends the "Draw" before its scan
    // The picture as it stands, explained: made when first asked for after
    // anything changed the picture, and forgotten when anything does.
    std::unique_ptr<TExplainedPicture> explained;
    TPixelExplanation explanation; // the last pixel explained
    std::pair<TMagnifiedView, TMagnifiedView> views;
    std::string heading;
    TRunFacts facts;           // of the picture the explanation is of
    bool byGeneration = false; // it is explained as shown coloured by generation
    // The holes of the explained picture, counted in parts: the rows done,
    // the holes in them, and the totals in words once all are.
    int holeRows = 0;
    long holes = 0;
    std::string totals;
    TRaster generations; // the picture painted by generation
    // The faults of the last finished "Draw" under its method (lab.h).
    page::TLab lab;
};

TDraw &Draw()
{
    static TDraw draw;
    return draw;
}

void TPageHost::TextOut(int X, int Y, const std::string &text)
{
    rotation_text_out(X, Y, text.c_str());
}

void TPageHost::ProcessMessages()
{
    TDraw &d = Draw();
    // The text is in place, or the user's picture will be: the picture
    // starts anew.
    d.last.FromPicture = d.useOwn;
}

void TPageHost::AngleRead(const TRotationAngle &angle)
{
    Draw().readAngle = angle;
}

// Runs one part of the command; its errors end the command, as on the
// desktop, with the picture as it stood at the failing step.
template <class Part>
int Guarded(Part part)
{
    TDraw &d = Draw();
    try {
        part();
        return 1;
    } catch (const std::exception &e) {
        ResetFloatingPointState();
        d.scanning = false;
        d.error = ErrorBoxText(e.what());
        d.drawn = true;
        d.last.Ended(e.what(), !d.inPrepare);
        return 0;
    }
}

// The picture changed: what was explained of it no longer holds.
void Changed()
{
    TDraw &d = Draw();
    d.explained.reset();
    d.holeRows = 0;
    d.holes = 0;
    d.totals.clear();
    d.lab.Forget();
    d.scanDone = false;
    d.methodPlan.reset();
}

// The last "Draw" as the lab needs it, when its scan finished and the picture
// is as it left it.
std::optional<page::TFinishedDraw> FinishedDraw()
{
    const TDraw &d = Draw();
    if (!d.scanDone)
        return std::nullopt;
    return page::TFinishedDraw{&d.surface, &d.last.Before, d.angle, d.drawnMethod};
}

// The picture the scan has got to shown again, where the scan bar showed an
// earlier row's: as the scan left it, finished where it had.
void ComeBack()
{
    TDraw &d = Draw();
    if (!d.away)
        return;
    d.surface.Bitmap = d.live;
    d.away = false;
    d.surface.MarkAllDirty();
    Changed();
    d.scanDone =
        d.drawn && !d.scanning && !d.stopped && d.last.Failure.empty() && d.nextRow == d.surface.ImageHeight();
}

// The last scan's rows, made when first asked for.
TScanRows &LastScanRows()
{
    TDraw &d = Draw();
    if (!d.rows)
        d.rows.emplace(d.atScan, d.plan, d.useOwn);
    return *d.rows;
}

// The last scan as of the row shown: the one it has got to, or the scan
// bar's earlier one.
TScanRows &ShownRows()
{
    TDraw &d = Draw();
    LastScanRows();
    if (!d.away && d.rows->Row() != d.nextRow)
        d.rows->GoTo(d.nextRow);
    return *d.rows;
}

// Whether the picture shown is one of a scan that has not ended (paused) or
// did not reach its end (stopped, or an earlier row shown): explained as of
// its row.
bool OfARow()
{
    const TDraw &d = Draw();
    return d.hasScan && (d.away || d.stopped || (d.scanning && d.paused));
}

// Whether the picture as it stands is one a "Draw" finished (or failed at):
// none runs, one has ended, and no picture of one's own was opened since.
bool Finished()
{
    const TDraw &d = Draw();
    return !d.scanning && !d.away && !d.stopped && d.drawn && !d.ownUndrawn;
}

// The picture as it stands, explained; made when first asked for after a
// change.
TExplainedPicture &Explained()
{
    TDraw &d = Draw();
    if (!d.explained)
        d.explained = OfARow() ? std::make_unique<TExplainedPicture>(ShownRows())
                               : std::make_unique<TExplainedPicture>(d.surface, d.last);
    return *d.explained;
}

// A view as JSON: null where there is none (no caption); else its caption,
// the pixel in its middle, its cells row by row (the colour, and whether it
// is nearly white but not white: the views hatch it; beyond the picture in
// the views' colour for that), its dots in the order they are drawn and its
// cross, both in cells from the view's top-left corner (InViewCells).
std::string ViewJson(const TRaster &picture, const TMagnifiedView &view)
{
    if (view.Caption.empty())
        return "null";
    std::string out = "{\"caption\": " + page::JsonText(view.Caption) +
                      ", \"centre\": {\"x\": " + std::to_string(view.Centre.X) +
                      ", \"y\": " + std::to_string(view.Centre.Y) + "}, \"cells\": [";
    for (int j = 0; j < kViewSide; ++j)
        for (int i = 0; i < kViewSide; ++i) {
            const int x = view.Centre.X - kViewRadius + i;
            const int y = view.Centre.Y - kViewRadius + j;
            TRGB c = kViewStyle.Outside;
            bool nearlyWhite = false;
            if (x >= 0 && y >= 0 && x < picture.Width() && y < picture.Height()) {
                const std::uint8_t *p = picture.ScanLine(y) + 3 * static_cast<std::ptrdiff_t>(x);
                c = TRGB{p[2], p[1], p[0]};
                nearlyWhite = IsNearlyWhitePixel(p);
            }
            char cell[40];
            std::snprintf(cell, sizeof cell, "%s[\"#%02x%02x%02x\", %s]", i || j ? ", " : "", c.R, c.G, c.B,
                          page::JsonBool(nearlyWhite));
            out += cell;
        }
    out += "], \"dots\": [";
    const auto place = [](const TViewDot &d) {
        return "\"x\": " + page::JsonNumber(d.X) + ", \"y\": " + page::JsonNumber(d.Y);
    };
    bool first = true;
    for (const TViewDot &d : DrawnDots(view)) {
        out += std::string(first ? "" : ", ") + "{" + place(d) + ", \"marked\": " + page::JsonBool(d.Marked) + "}";
        first = false;
    }
    out += "], \"cross\": ";
    out += view.Cross ? "{" + place(InViewCells(view, view.CrossX, view.CrossY)) + "}" : std::string("null");
    return out + "}";
}

// The last explanation as one JSON object (rotation_explain).
std::string ExplanationJson(bool numbers, bool bits)
{
    TDraw &d = Draw();
    const std::string words =
        d.byMethod ? d.methodWords : ExplanationLayers(d.explanation, d.facts, numbers, bits, d.byGeneration);
    const TRaster &shown = d.byMethod       ? d.surface.Bitmap
                           : d.byGeneration ? d.generations
                                            : Explained().Surface().Bitmap;
    const TViewLegend legend = ViewLegend(d.explanation);
    return "{\"state\": \"explained\", \"heading\": " + page::JsonText(d.heading) +
           ", \"words\": " + page::JsonText(words) + ", \"views\": [" + ViewJson(shown, d.views.first) + ", " +
           ViewJson(shown, d.views.second) + "], \"legend\": {\"dot\": " + page::JsonText(legend.Dot) +
           ", \"markedDot\": " + page::JsonText(legend.MarkedDot) +
           ", \"frame\": " + page::JsonText(legend.Frame) + ", \"cross\": " + page::JsonText(legend.Cross) +
           ", \"nearlyWhite\": " + page::JsonText(legend.NearlyWhite) + "}}";
}

} // namespace

extern "C" {

// Sets up the arithmetic and the picture: white, 500 x 500.
EMSCRIPTEN_KEEPALIVE void rotation_start()
{
    SetFloatingPointMode();
    TDraw &d = Draw();
    d.surface.SetDrawingSize(kPictureSize, kPictureSize);
    d.surface.ClearImage(255, 255, 255);
    d.surface.Canvas.Font = StartupTextFont();
    d.own.SetSize(kPictureSize, kPictureSize);
}

// A pace (UTF-8), read as rotation --pace reads it: the seconds, or -1 when
// it is refused.
EMSCRIPTEN_KEEPALIVE double rotation_read_pace(const char *text)
{
    const std::optional<double> seconds = ReadSeconds(text, kPaceRange);
    return seconds ? *seconds : -1;
}

// What a refused pace is told: `what` names the field, `quoted` is the value
// between quotes.
EMSCRIPTEN_KEEPALIVE const char *rotation_pace_error(const char *what, const char *quoted)
{
    TDraw &d = Draw();
    d.text = SecondsError(what, kPaceRange, quoted);
    return d.text.c_str();
}

// The font chooser's sizes at the picture's resolution: points to a height,
// and an em in pixels to the points the chooser shows.
EMSCRIPTEN_KEEPALIVE int rotation_points_to_height(int points)
{
    return PointsToHeight(points, kPictureDpi);
}
EMSCRIPTEN_KEEPALIVE int rotation_em_to_points(double em)
{
    return EmToPoints(em, kPictureDpi);
}

// The user's picture, as rotation-render --from reads one: blue-green-red
// bytes in rows of rotation_stride(), the picture's size. While
// rotation_use_own(1) holds, "Draw" scans it instead of writing the text.
EMSCRIPTEN_KEEPALIVE std::uint8_t *rotation_own_pixels()
{
    return Draw().own.Bits();
}
EMSCRIPTEN_KEEPALIVE void rotation_use_own(int use)
{
    Draw().useOwn = use != 0;
}

// A PNG of the user's own as the picture "Draw" scans (rotation_own_pixels),
// read as rotation-render --from reads it: IHDR's fields, PLTE's and tRNS's
// bytes (null where the file has none) and the rows as IDAT inflates them.
// The picture is placed in the middle, cut where it is larger, white
// around it. Returns an empty string, or why it cannot be read; the
// picture of one's own is then kept as it was.
EMSCRIPTEN_KEEPALIVE const char *rotation_read_own_png(int width, int height, int bitDepth, int colourType,
                                                       int interlace, const std::uint8_t *palette,
                                                       int paletteBytes, const std::uint8_t *transparency,
                                                       int transparencyBytes, const std::uint8_t *rows,
                                                       int rowBytes)
{
    TDraw &d = Draw();
    const TPngData png{width,
                       height,
                       bitDepth,
                       colourType,
                       interlace,
                       palette,
                       std::size_t(paletteBytes > 0 ? paletteBytes : 0),
                       transparency,
                       std::size_t(transparencyBytes > 0 ? transparencyBytes : 0),
                       rows,
                       std::size_t(rowBytes > 0 ? rowBytes : 0)};
    // The middle: half of what is left over, rounded down (towards the left
    // and the top where the picture is larger).
    const auto middle = [](long long extent) {
        const long long over = kPictureSize - extent;
        return static_cast<int>(over >= 0 ? over / 2 : -((-over + 1) / 2));
    };
    TRaster read;
    read.SetSize(kPictureSize, kPictureSize);
    d.text = ReadPngPicture(png, middle(width), middle(height), read);
    if (d.text.empty())
        d.own = std::move(read);
    return d.text.c_str();
}

// The user's picture becomes the picture shown, as it is.
EMSCRIPTEN_KEEPALIVE void rotation_show_own()
{
    TDraw &d = Draw();
    std::memcpy(d.surface.Bitmap.Bits(), d.own.Bits(), d.own.SizeInBytes());
    // The scan bar has no rows of it to show.
    d.hasScan = d.away = d.stopped = false;
    d.rows.reset();
    d.last.FromPicture = true;
    d.ownUndrawn = true;
    d.surface.MarkAllDirty();
    Changed();
}

// The picture: blue-green-red bytes, rows of rotation_stride() bytes.
EMSCRIPTEN_KEEPALIVE std::uint8_t *rotation_pixels()
{
    return Draw().surface.Bitmap.Bits();
}
EMSCRIPTEN_KEEPALIVE int rotation_stride()
{
    return Draw().surface.Bitmap.BytesPerLine();
}
EMSCRIPTEN_KEEPALIVE int rotation_size()
{
    return kPictureSize;
}

// "Draw" up to its scan, on the entry's text as UTF-16 code units (what the
// page's entry holds), handed over as the program's entry hands it
// (EntryBytes). Returns 1 when the scan may start, 0 on an error
// (rotation_error()).
EMSCRIPTEN_KEEPALIVE int rotation_prepare(const char16_t *units, int count)
{
    TDraw &d = Draw();
    const std::string entry = EntryBytes(std::u16string_view(units, static_cast<std::size_t>(count)));
    d.scanning = false;
    const bool undrawn = d.ownUndrawn;
    d.ownUndrawn = false;
    Changed();
    d.drawnMethod = d.method;
    d.inPrepare = true;
    const int ok = Guarded([&] {
        d.plan = PrepareScan(d.surface, entry, d.host, d.method, d.useOwn ? &d.own : nullptr);
        d.atScan = d.surface;
        d.rows.reset();
        d.hasScan = true;
        d.angle = d.readAngle;
        d.nextRow = 0;
        d.away = d.stopped = d.paused = false;
        d.scanning = true;
        // The scan starts from here: kept for the explain panel.
        d.last.ScanStarting(d.surface.Bitmap, d.plan.Matrix, d.angle);
    });
    d.inPrepare = false;
    // Refused before the clear (the entry's conversion): the picture of
    // one's own is still shown as it was opened, and not drawn yet.
    if (!ok && undrawn)
        d.ownUndrawn = std::memcmp(d.surface.Bitmap.Bits(), d.own.Bits(), d.own.SizeInBytes()) == 0;
    return ok;
}

// The angle the last "Draw" that got past its conversion read the entry as,
// in degrees, and whether the entry was a number at all (a text that is none
// counts as what was read up to the first character that does not fit, 0
// for "abc").
EMSCRIPTEN_KEEPALIVE double rotation_angle()
{
    return Draw().angle.Degrees;
}
EMSCRIPTEN_KEEPALIVE int rotation_angle_is_number()
{
    return Draw().angle.EntryIsNumber ? 1 : 0;
}

// The next `rows` rows of the scan (fewer at the end). Returns 1 while it
// goes on or when done (rotation_rows_done() tells which), 0 on an error.
EMSCRIPTEN_KEEPALIVE int rotation_scan(int rows)
{
    TDraw &d = Draw();
    if (!d.scanning)
        return 1;
    ComeBack();
    Changed();
    return Guarded([&] {
        const int height = d.surface.ImageHeight();
        const int end = rows >= height - d.nextRow ? height : d.nextRow + rows;
        ScanPlanRows(d.surface, d.plan, d.nextRow, end, d.host);
        d.nextRow = end;
        d.scanning = end < height;
        if (!d.scanning) {
            d.drawn = true;
            d.last.Ended({}, true);
            d.scanDone = true;
        }
    });
}

EMSCRIPTEN_KEEPALIVE int rotation_rows_done()
{
    return Draw().nextRow;
}

// The scan bar's figures of the row shown: its status ("row 212 of 500:
// 3 102 pixels written"), and where the writes of that row landed as left,
// top, right, bottom (exclusive), four ints at the address returned, empty
// where none did (or before the first scan).
EMSCRIPTEN_KEEPALIVE const char *rotation_row_status()
{
    TDraw &d = Draw();
    d.text = d.hasScan ? ScanRowStatus(ShownRows()) : std::string();
    return d.text.c_str();
}
EMSCRIPTEN_KEEPALIVE const int *rotation_row_landed()
{
    TDraw &d = Draw();
    d.landed = {};
    if (d.hasScan) {
        const TScanRows &rows = ShownRows();
        for (const TPoint p : rows.RowWrites(rows.Row() - 1)) {
            if (p.X < 0 || p.Y < 0 || p.X >= rows.Picture().Width() || p.Y >= rows.Picture().Height())
                continue;
            const bool first = d.landed.IsEmpty();
            d.landed = {first ? p.X : std::min(d.landed.Left, p.X), first ? p.Y : std::min(d.landed.Top, p.Y),
                        first ? p.X + 1 : std::max(d.landed.Right, p.X + 1),
                        first ? p.Y + 1 : std::max(d.landed.Bottom, p.Y + 1)};
        }
    }
    return &d.landed.Left;
}

// The picture as it stood after row `row` of the last scan (0: as the scan
// found it), up to the row the scan has got to, in place of the picture
// shown. Returns 1 when it is shown, 0 where there is no such row.
EMSCRIPTEN_KEEPALIVE int rotation_show_row(int row)
{
    TDraw &d = Draw();
    if (!d.hasScan || row < 0 || row > d.nextRow)
        return 0;
    if (row == d.nextRow) {
        ComeBack();
        return 1;
    }
    if (!d.away) {
        d.live = d.surface.Bitmap;
        d.away = true;
    }
    LastScanRows().GoTo(row);
    d.surface.Bitmap = d.rows->Picture();
    d.surface.MarkAllDirty();
    Changed();
    return 1;
}

// The scan bar paused the scan (1) or let it go on (0): a paused scan is
// explained as of its row.
EMSCRIPTEN_KEEPALIVE void rotation_pause(int paused)
{
    Draw().paused = paused != 0;
    Changed();
}

// Ends a scan where it stands (the page ended, or "Stop").
EMSCRIPTEN_KEEPALIVE void rotation_stop()
{
    TDraw &d = Draw();
    d.stopped = d.scanning;
    d.scanning = false;
    Changed();
}

EMSCRIPTEN_KEEPALIVE const char *rotation_error()
{
    return Draw().error.c_str();
}

// The rectangle changed since the last call, as left, top, right, bottom
// (right and bottom exclusive), four ints at the address returned; empty
// when nothing changed.
EMSCRIPTEN_KEEPALIVE const int *rotation_take_changed()
{
    TDraw &d = Draw();
    d.changed = d.surface.TakeDirtyRect();
    return &d.changed.Left;
}

// Everything is to be shown again (the page wrote the text into the bytes).
EMSCRIPTEN_KEEPALIVE void rotation_mark_all_changed()
{
    Draw().surface.MarkAllDirty();
    Changed();
}

// The magnified views' cells across (and down).
EMSCRIPTEN_KEEPALIVE int rotation_view_side()
{
    return kViewSide;
}

// Why pixel (x, y) is what it is, as one JSON object: {"state":
// "explained", "heading", "words", "views", "legend"} (ExplanationJson,
// ViewJson), also for a scan the scan bar paused, stopped or shows at an
// earlier row (as of its row); or {"state": "running"} while a "Draw" runs
// otherwise, "nothing" before
// the first "Draw" has ended, "undrawn" while a picture of one's own is
// shown as it was opened (there is no finished picture to explain:
// kDrawRunning, kNothingDrawnYet, kPictureNotDrawnYet say so), "outside"
// for a pixel outside the picture. The words are the reason, and below it
// the numbers when `numbers`, the numbers with the bits when `bits`. The
// first call after a change replays the last scan with its record (about as
// long as the scan). With `byGeneration`, the picture is shown coloured by
// generation: the views' cells are so, and the words say so. A method
// without copies to follow is explained in its words alone, no views.
EMSCRIPTEN_KEEPALIVE const char *rotation_explain(int x, int y, int byGeneration, int numbers, int bits)
{
    TDraw &d = Draw();
    const char *state = d.scanning && !d.paused                                                         ? "running"
                        : d.ownUndrawn                                                                  ? "undrawn"
                        : !d.drawn && !OfARow()                                                         ? "nothing"
                        : x < 0 || y < 0 || x >= d.surface.ImageWidth() || y >= d.surface.ImageHeight() ? "outside"
                                                                                                        : nullptr;
    if (state) {
        d.text = std::string("{\"state\": \"") + state + "\"}";
        return d.text.c_str();
    }
    const TPoint pixel{x, y};
    d.byMethod = (d.scanDone || OfARow()) && !MethodOf(d.drawnMethod).HasHistory;
    if (d.byMethod) {
        // No copies to follow: what decided the pixel under the method.
        d.facts = TRunFacts();
        d.facts.Degrees = d.angle.Degrees;
        d.facts.Radians = d.angle.Radians;
        d.facts.ScanStarted = true;
        d.facts.FromPicture = d.last.FromPicture;
        d.heading = ExplanationHeading(pixel, d.facts);
        // The reason and the numbers, as rotation-render --explain prints them.
        if (OfARow()) {
            // As of the row where the scan bar holds the scan.
            d.methodWords = MethodExplanationLayers(ShownRows().ExplainMethod(pixel), false);
        } else {
            if (!d.methodPlan)
                d.methodPlan =
                    std::make_unique<TScanPlan>(PlanFor(d.surface, d.last.Before, d.drawnMethod, d.angle));
            d.methodWords = MethodExplanationLayers(
                ExplainMethodPixel(d.surface, d.surface.Bitmap, *d.methodPlan, pixel), false);
        }
        d.views = {};
        d.byGeneration = false;
    } else {
        const TExplainedPicture &e = Explained();
        d.explanation = e.Explainer().Explain(pixel);
        d.heading = ExplanationHeading(pixel, e.Facts());
        d.facts = e.Facts();
        d.byGeneration = byGeneration != 0;
        if (d.byGeneration) {
            d.generations = d.surface.Bitmap;
            PaintGenerations(e.History(), d.generations);
        }
        d.views = ExplanationViews(e.Explainer(), d.explanation);
    }
    d.text = ExplanationJson(numbers != 0, bits != 0);
    return d.text.c_str();
}

// The totals of the scan that the explanations are of, in words. Counting
// the holes turns every pixel back, some 100 times the time of the scan:
// each call counts the next `rows` rows, and once all are counted returns
// the words (an empty string before, and where there is no finished
// picture).
EMSCRIPTEN_KEEPALIVE const char *rotation_explain_totals(int rows)
{
    TDraw &d = Draw();
    // A scan the bar holds at a row: its totals so far.
    if (!Finished() && !OfARow())
        return "";
    if (const std::optional<page::TFinishedDraw> done = FinishedDraw();
        done && !MethodOf(done->Method).HasHistory) {
        d.lab.Faults(*done);
        return d.lab.Words().c_str();
    }
    const TExplainedPicture &e = Explained();
    const int height = e.History().Height();
    if (d.holeRows < height) {
        const int end = rows >= height - d.holeRows ? height : d.holeRows + rows;
        d.holes += e.Explainer().CountHoles(d.holeRows, end);
        d.holeRows = end;
        if (end == height)
            d.totals = TotalsText(e.History().Counts(), d.holes, e.History().HighestGeneration());
    }
    return d.totals.c_str();
}

// The figure of the last explanation as an SVG document (UTF-8), its views
// showing the picture as that explanation's do (coloured by generation or
// not); empty where there is no finished picture (as rotation_explain says).
EMSCRIPTEN_KEEPALIVE const char *rotation_explain_svg()
{
    TDraw &d = Draw();
    d.text.clear();
    if (Finished()) {
        const TExplainedPicture &e = Explained();
        d.text = ExplanationSvg(e.Explainer(), d.explanation, d.byGeneration ? d.generations : e.Surface().Bitmap);
    }
    return d.text.c_str();
}

// The picture as it stands painted by generation of copy (PaintGenerations),
// laid out as rotation_pixels(); the picture itself is left as it is. Null
// when there is no finished picture (as rotation_explain says).
EMSCRIPTEN_KEEPALIVE const std::uint8_t *rotation_generation_pixels()
{
    TDraw &d = Draw();
    if (!Finished() || !MethodOf(d.drawnMethod).HasHistory)
        return nullptr;
    d.generations = d.surface.Bitmap;
    PaintGenerations(Explained().History(), d.generations);
    return d.generations.Bits();
}

// The highest generation in the picture as it stands, and the colour of a
// generation (0xRRGGBB) with its name.
EMSCRIPTEN_KEEPALIVE int rotation_highest_generation()
{
    return Finished() && MethodOf(Draw().drawnMethod).HasHistory ? Explained().History().HighestGeneration() : 0;
}
EMSCRIPTEN_KEEPALIVE int rotation_generation_colour(int generation)
{
    const TRGB c = GenerationColour(static_cast<std::uint32_t>(generation));
    return (c.R << 16) | (c.G << 8) | c.B;
}
EMSCRIPTEN_KEEPALIVE const char *rotation_generation_name(int generation)
{
    return GenerationColourName(static_cast<std::uint32_t>(generation));
}

// The lab. The method the next "Draw" rotates by: its place in the table
// (constants.json's "methods").
EMSCRIPTEN_KEEPALIVE void rotation_set_method(int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < Methods().size())
        Draw().method = Methods()[static_cast<std::size_t>(index)].Id;
}

// The faults of the last "Draw" under its method, marked pixel by pixel
// (TLab::Faults), as JSON; "null" when its scan did not finish or the
// picture changed since.
EMSCRIPTEN_KEEPALIVE const char *rotation_lab_faults()
{
    const std::optional<page::TFinishedDraw> done = FinishedDraw();
    return done ? Draw().lab.Faults(*done).c_str() : "null";
}

// A row of the faults table: method `index` on the same picture and angle.
EMSCRIPTEN_KEEPALIVE const char *rotation_lab_table_row(int index)
{
    const std::optional<page::TFinishedDraw> done = FinishedDraw();
    if (!done || index < 0 || static_cast<std::size_t>(index) >= Methods().size())
        return "null";
    return Draw().lab.TableRow(*done, index).c_str();
}

// The round trip's picture (rotation_lab_faults first), laid out as
// rotation_pixels(); null without one.
EMSCRIPTEN_KEEPALIVE const std::uint8_t *rotation_lab_round_trip()
{
    const TRaster &r = Draw().lab.RoundTripPicture();
    return FinishedDraw() && r.Width() != 0 ? r.Bits() : nullptr;
}

} // extern "C"

// Compare and sweep: any method's picture from the last "Draw"'s picture before its
// scan, at its angle (the compare view's two halves); and the angle sweep
// on that picture, a part at a time, so that the page stays responsive.
namespace {

struct TCompareSweep {
    TRaster pictures[2]; // the compare view's two methods
    std::string error;
    std::unique_ptr<TSweep> sweep;
    std::string text; // a string handed back to the page
};

TCompareSweep &CompareSweep()
{
    static TCompareSweep lab;
    return lab;
}

// Whether a "Draw" got to its scan and ended without an error: the
// picture before it and its angle are the lab's start.
bool CompareSweepCanStart()
{
    const TDraw &d = Draw();
    TCompareSweep &lab = CompareSweep();
    if (!d.last.HasScan || d.scanning) {
        lab.error = "Draw first: the methods start from the picture before a Draw's scan";
        return false;
    }
    if (!d.last.Failure.empty()) {
        lab.error = "The last Draw failed: " + ErrorBoxText(d.last.Failure);
        return false;
    }
    return true;
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int rotation_method_count()
{
    return static_cast<int>(Methods().size());
}
EMSCRIPTEN_KEEPALIVE const char *rotation_method_name(int method)
{
    return method >= 0 && method < rotation_method_count() ? Methods()[static_cast<std::size_t>(method)].Name : "";
}

// The picture method `method` of the table makes from the last "Draw"'s
// picture before its scan at its angle, into slot 0 or 1, laid out as
// rotation_pixels(); null when it cannot be made (rotation_lab_error says
// why).
EMSCRIPTEN_KEEPALIVE const std::uint8_t *rotation_method_picture(int slot, int method)
{
    TDraw &d = Draw();
    TCompareSweep &lab = CompareSweep();
    if (slot < 0 || slot > 1 || method < 0 || method >= rotation_method_count()) {
        lab.error = "no such method";
        return nullptr;
    }
    if (!CompareSweepCanStart())
        return nullptr;
    try {
        TDrawingSurface s;
        s.SetDrawingSize(d.surface.ImageWidth(), d.surface.ImageHeight());
        TQuietHost host;
        TScanPlan plan =
            PrepareScanAt(s, d.angle, host, Methods()[static_cast<std::size_t>(method)].Id, &d.last.Before);
        ScanPlanRows(s, plan, 0, s.ImageHeight(), host);
        lab.pictures[slot] = s.Bitmap;
        return lab.pictures[slot].Bits();
    } catch (const std::exception &e) {
        ResetFloatingPointState();
        lab.error = ErrorBoxText(e.what());
        return nullptr;
    }
}
EMSCRIPTEN_KEEPALIVE const char *rotation_lab_error()
{
    return CompareSweep().error.c_str();
}

// The pixel the world origin falls on, that every method turns about.
EMSCRIPTEN_KEEPALIVE int rotation_world_origin_x()
{
    return Draw().surface.WorldToPixelX(0.0);
}
EMSCRIPTEN_KEEPALIVE int rotation_world_origin_y()
{
    return Draw().surface.WorldToPixelY(0.0);
}

// A sweep of FROM:TO:STEP (UTF-8) on the last "Draw"'s picture before its
// scan: 1 when it can start, 0 when not (rotation_lab_error says why).
EMSCRIPTEN_KEEPALIVE int rotation_sweep_start(const char *text)
{
    TCompareSweep &lab = CompareSweep();
    lab.sweep.reset();
    TSweepRange range;
    if (!ParseSweepRange(text, range, lab.error))
        return 0;
    if (!CompareSweepCanStart())
        return 0;
    lab.sweep = std::make_unique<TSweep>(range, Draw().last.Before);
    return 1;
}
// The same on the user's picture's bytes (rotation_own_pixels()), for a
// module of its own that sweeps in a worker, with no "Draw".
EMSCRIPTEN_KEEPALIVE int rotation_sweep_start_own(const char *text)
{
    TCompareSweep &lab = CompareSweep();
    lab.sweep.reset();
    TSweepRange range;
    if (!ParseSweepRange(text, range, lab.error))
        return 0;
    lab.sweep = std::make_unique<TSweep>(range, Draw().own);
    return 1;
}
// The sweep's first angles' rows as CSV lines (UTF-8, no header), as
// workers swept them, put together in the range's order: the plot and the
// CSV are then of these. Returns the rows taken; a line that is not one
// ends them.
EMSCRIPTEN_KEEPALIVE int rotation_sweep_take(const char *lines)
{
    TCompareSweep &lab = CompareSweep();
    if (!lab.sweep)
        return 0;
    std::vector<TSweepRow> rows;
    const std::string_view all(lines);
    for (std::size_t start = 0; start < all.size();) {
        const std::size_t end = std::min(all.find('\n', start), all.size());
        TSweepRow row;
        if (!ReadSweepCsvLine(all.substr(start, end - start), row))
            break;
        rows.push_back(std::move(row));
        start = end + 1;
    }
    lab.sweep->TakeRows(std::move(rows));
    return static_cast<int>(lab.sweep->Done());
}
// The last "Draw"'s picture before its scan, laid out as rotation_pixels();
// null when there is none to start from (rotation_lab_error says why).
EMSCRIPTEN_KEEPALIVE const std::uint8_t *rotation_last_before()
{
    return CompareSweepCanStart() ? Draw().last.Before.Bits() : nullptr;
}
// The next part of the sweep (TSweep::Step); returns the angles done.
EMSCRIPTEN_KEEPALIVE int rotation_sweep_step()
{
    TCompareSweep &lab = CompareSweep();
    if (!lab.sweep)
        return 0;
    lab.sweep->Step();
    return static_cast<int>(lab.sweep->Done());
}
EMSCRIPTEN_KEEPALIVE int rotation_sweep_count()
{
    return CompareSweep().sweep ? static_cast<int>(CompareSweep().sweep->Count()) : 0;
}
// The angle i of the range, as typed.
EMSCRIPTEN_KEEPALIVE const char *rotation_sweep_angle(int i)
{
    TCompareSweep &lab = CompareSweep();
    lab.text = lab.sweep ? lab.sweep->Range().AngleText(i) : std::string();
    return lab.text.c_str();
}
// The plot of the angles done, as SVG; and their CSV (as rotation-render
// --sweep prints it).
EMSCRIPTEN_KEEPALIVE const char *rotation_sweep_svg()
{
    TCompareSweep &lab = CompareSweep();
    lab.text = lab.sweep ? SweepSvg(*lab.sweep) : std::string();
    return lab.text.c_str();
}
EMSCRIPTEN_KEEPALIVE const char *rotation_sweep_csv()
{
    TCompareSweep &lab = CompareSweep();
    lab.text.clear();
    if (lab.sweep) {
        lab.text = SweepCsvHeader();
        for (const TSweepRow &row : lab.sweep->Rows())
            lab.text += SweepCsvLine(row);
    }
    return lab.text.c_str();
}

} // extern "C"
