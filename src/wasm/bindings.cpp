// The core as the page in a browser sees it: a handful of plain C functions
// over one picture in the module's memory. "Draw" runs in two parts, so that
// the page can show the picture between them: rotation_prepare (the entry's
// conversion, the clear, the world window, the text, the matrix) and then
// rotation_scan, called again and again for the next rows until the scan is
// done. The page draws the text itself, with the browser's canvas, into the
// same bytes: the core calls it back through rotation_text_out. A picture of
// the user's own takes the place of the text as in rotation-render --from.
//
// The rules the page shares with the program come from here too (the
// reading of seconds, the font sizes), or from constants.json, which the
// build writes from the same constants (siteconstants.cpp); none is written
// again in JavaScript.
#include "core/angletext.h"
#include "core/command.h"
#include "core/fontsize.h"
#include "core/forwardscan.h"
#include "core/fpu.h"
#include "core/seconds.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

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
    // rotation_prepare has returned: nothing is pending inside it. This is
    // where a picture of one's own is put in place, as rotation-render
    // --from does: after the world window, before the matrix, so that the
    // errors come at the same steps as with the text.
    void ProcessMessages() override;
    // The page shows the rows done once each call of rotation_scan returns.
    void RowFinished(int) override {}
};

struct TDraw {
    TDrawingSurface surface;
    TPageHost host;
    TMatrix3 matrix;
    int nextRow = 0; // the scan's next row
    bool scanning = false;
    std::string error;  // the last command's message, as the error box shows it
    TPixelRect changed; // what rotation_take_changed found
    TRaster own;        // the user's picture, when "Draw" scans it instead of the text
    bool useOwn = false;
    TAngleText angle; // what the last "Draw" read the entry as
    std::string text; // a string handed back to the page
};

TDraw &Draw()
{
    static TDraw draw;
    return draw;
}

void TPageHost::TextOut(int X, int Y, const std::string &text)
{
    if (!Draw().useOwn)
        rotation_text_out(X, Y, text.c_str());
}

void TPageHost::ProcessMessages()
{
    TDraw &d = Draw();
    if (d.useOwn)
        std::memcpy(d.surface.Bitmap.Bits(), d.own.Bits(), d.own.SizeInBytes());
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
        return 0;
    }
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
    return Guarded([&] {
        d.matrix = PrepareRotation(d.surface, entry, d.host);
        // The same conversion once more, for the page to say what the entry
        // was read as: it gave this value a moment ago without an error.
        d.angle = ConvertAngleText(entry);
        d.nextRow = 0;
        d.scanning = true;
    });
}

// The angle the last "Draw" that got past its conversion read the entry as,
// in degrees, and whether the entry was a number at all (a text that is none
// counts as what was read up to the first character that does not fit, 0
// for "abc").
EMSCRIPTEN_KEEPALIVE double rotation_angle()
{
    return StoreDouble(Draw().angle.Value);
}
EMSCRIPTEN_KEEPALIVE int rotation_angle_is_number()
{
    return Draw().angle.Ok ? 1 : 0;
}

// The next `rows` rows of the scan (fewer at the end). Returns 1 while it
// goes on or when done (rotation_rows_done() tells which), 0 on an error.
EMSCRIPTEN_KEEPALIVE int rotation_scan(int rows)
{
    TDraw &d = Draw();
    if (!d.scanning)
        return 1;
    return Guarded([&] {
        const int height = d.surface.ImageHeight();
        const int end = rows >= height - d.nextRow ? height : d.nextRow + rows;
        ScanRows(d.surface, d.matrix, d.nextRow, end, d.host);
        d.nextRow = end;
        d.scanning = end < height;
    });
}

EMSCRIPTEN_KEEPALIVE int rotation_rows_done()
{
    return Draw().nextRow;
}

// Ends a scan where it stands (the page ended, or the scan is abandoned).
EMSCRIPTEN_KEEPALIVE void rotation_stop()
{
    Draw().scanning = false;
}

EMSCRIPTEN_KEEPALIVE const char *rotation_error()
{
    return Draw().error.c_str();
}

// The rectangle changed since the last call, as left, top, right, bottom
// (right and bottom exclusive) at rotation_changed(); empty when nothing.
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
}

} // extern "C"
