#include "render/rendercommandline.h"

#include "core/exitstatus.h"
#include "core/seconds.h"
#include "qtsurface/quoted.h"
#include "qtsurface/usage.h"
#include "render/imagefile.h"
#include "render/scananimation.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

namespace rotation::render {

using qt::ArgumentBytes;
using qt::OptionName;
using qt::Quoted;

namespace {

// What the command does without options, as --help states it.
const TRenderOptions &Defaults()
{
    static const TRenderOptions defaults;
    return defaults;
}

// A limit or a default in --help and messages: 0.01, 5, 3600.
QString Number(double value)
{
    return QString::number(value);
}

QString ColorText(TColor colour)
{
    const uint rgb = (uint(ColorRed(colour)) << 16) | (uint(ColorGreen(colour)) << 8) | ColorBlue(colour);
    return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper();
}

// Every option, in the order --help lists them. A new option is one member
// here, one line in All(), and its reading in ParseRenderCommandLine.
struct TOptions {
    QCommandLineOption Angle{{"a", "angle"},
                             QStringLiteral("the angle entry's text, in degrees, converted exactly\n"
                                            "as the program does (default \"%1\")")
                                 .arg(QString::fromStdString(Defaults().Angle)),
                             "TEXT"};
    QCommandLineOption Font{
        {"f", "font"},
        QStringLiteral("text font face (default \"%1\")").arg(QString::fromStdString(Defaults().Font.Name)),
        "NAME"};
    QCommandLineOption Height{"height",
                              QStringLiteral("font height in pixels: positive is the character\n"
                                             "cell, negative the em (default %1)")
                                  .arg(Defaults().Font.Height),
                              "N"};
    QCommandLineOption Bold{"bold", "bold text"};
    QCommandLineOption Italic{"italic", "italic text"};
    QCommandLineOption Underline{"underline", "underlined text"};
    QCommandLineOption StrikeOut{"strikeout", "struck-out text"};
    QCommandLineOption Color{
        "color", QStringLiteral("text colour (default %1)").arg(ColorText(Defaults().Font.Color)), "#RRGGBB"};
    QCommandLineOption Size{"size",
                            QStringLiteral("a picture of N x N pixels, the text scaled with it\n"
                                           "(default %1)")
                                .arg(Defaults().Size),
                            "N"};
    QCommandLineOption From{"from",
                            "scan this picture (.png, .bmp or .ppm of the picture's\n"
                            "size) instead of the text, with the world window\n"
                            "that \"Draw\" sets",
                            "FILE"};
    QCommandLineOption Before{"before", "also write the picture as it stands just before the scan", "FILE"};
    QCommandLineOption Frames{"frames", "write the picture after every row: DIR/frame-0001.png, ...", "DIR"};
    QCommandLineOption Overwrite{"overwrite", "with --frames: replace the frames that DIR holds already\n"
                                              "(without it such a folder is refused)"};
    QCommandLineOption Every{"every",
                             QStringLiteral("with --frames or a .gif: a frame every K-th row, and\n"
                                            "the last (default: every row for --frames, about %1\n"
                                            "frames for a .gif)")
                                 .arg(TScanAnimation::kAboutFrames),
                             "K"};
    QCommandLineOption Duration{"duration",
                                QStringLiteral("with a .gif: the play time of the scan (default %1),\n"
                                               "%2 s a frame at least; the finished picture then\n"
                                               "stays for %3 seconds")
                                    .arg(Number(kDefaultDuration), Number(TGifAnimation::kShortestDelay / 100.0),
                                         Number(TScanAnimation::kHold / 100.0)),
                                "SECONDS"};
    QCommandLineOption Method{"method",
                              QStringLiteral("how the rotated copy is made: %1\n"
                                             "(default %2; each is described below)")
                                  .arg(QString::fromStdString(MethodNames()), Methods().front().Name),
                              "NAME"};
    QCommandLineOption Rows{"rows",
                            "stop the scan after its N-th row (0: before its first):\n"
                            "-o, --stats and --explain show the picture as it stands\n"
                            "then (for slides of any moment of the scan)",
                            "N"};
    QCommandLineOption Stats{"stats", "print what the scan did, one \"name: value\" a line\n"
                                      "(with --explain --json: in the object, as \"stats\")"};
    QCommandLineOption Faults{"faults", "print the method's faults against the exact rotation\n"
                                        "and its round trip, one \"name: value\" a line"};
    QCommandLineOption Explain{"explain",
                               "print why pixel X,Y of the finished picture is what\n"
                               "it is: the writes and the chain of copies that made it,\n"
                               "or why it is a hole, with the numbers that decided it\n"
                               "(-o is then optional)",
                               "X,Y"};
    QCommandLineOption Json{"json", "with --explain: one JSON object instead of words"};
    QCommandLineOption Bits{"bits", "with --explain: the exact form of every number beside it\n"
                                    "(the double's %a, the extended value's 80 bits)"};
    QCommandLineOption ExplainPicture{"explain-picture",
                                      "with --explain: a magnified view of the pixel, with\n"
                                      "the rotated points around it, and of its source\n"
                                      "(.png, or .svg for a vector figure)",
                                      "FILE.png"};
    QCommandLineOption Scale{"scale",
                             "write the pictures (-o, --before, --explain-picture)\n"
                             "K times as large, every pixel a sharp K x K block\n"
                             "(for slides and handouts; default 1)",
                             "K"};
    QCommandLineOption RoundTrip{"round-trip",
                                 "the copy alone turned by the angle and back by its\n"
                                 "negation with the same method: restored pixels black,\n"
                                 "lost ones blue, added ones orange",
                                 "FILE.png"};
    QCommandLineOption Compare{"compare",
                               "every method side by side on the same picture, each\n"
                               "labelled with its faults (with --stats: their table)\n"
                               "(-o is then optional)",
                               "FILE.png"};
    QCommandLineOption Sweep{"sweep",
                             "print the faults of every method (missed, extra,\n"
                             "written-more-than-once) at every angle from FROM to TO\n"
                             "in steps of STEP, as CSV: a header line, then a line an\n"
                             "angle (-o is then optional)",
                             "FROM:TO:STEP"};
    QCommandLineOption Plot{"plot",
                            "with --sweep: their plot, a panel for each kind of\n"
                            "fault and a line for each method, as the page draws it",
                            "FILE.svg"};
    QCommandLineOption Generations{"generations", "paint every pixel the scan wrote in the colour of its\n"
                                                  "generation of copy (below)"};
    QCommandLineOption Output{{"o", "output"},
                              "the finished picture; .png, .bmp or .ppm, or .gif for\n"
                              "an animation of the scan",
                              "FILE"};
    QCommandLineOption Help{{"h", "help"}, "this text"};
    QCommandLineOption Version{"version", "the version"};

    QList<QCommandLineOption> All() const
    {
        return {Angle,    Font,  Height, Bold,    Italic,      Underline, StrikeOut,      Color,
                Size,     From,  Method, Rows,    Before,      Frames,    Overwrite,      Every,
                Duration, Stats, Faults, Explain, Json,        Bits,      ExplainPicture, RoundTrip,
                Compare,  Sweep, Plot,   Scale,   Generations, Output,    Help,           Version};
    }
};

// What the command always needs, after "[options]" in the usage line.
constexpr char kOperands[] = "-o FILE";

const char kHelpStart[] = "\n"
                          "\n"
                          "Runs the \"Draw\" command of rotation without any window: writes the two\n"
                          "lines of text into a picture, rotates every non-white pixel about the\n"
                          "world origin by the angle, in place, and writes the picture to FILE.\n"
                          "\n";

const char kHelpEnd[] = "\n"
                        "%5"
                        "--stats prints nonwhite, plotted, dropped, onto-nonwhite (plots onto a\n"
                        "pixel that was not white), rotated-again, as each method counts them\n"
                        "(above), and holes (pixels that the exact rotation of the picture before\n"
                        "the scan covers, but that no plot reached). --faults prints each method's\n"
                        "faults against the exact rotation (--method exact), counted one way for all:\n"
                        "missed (pixels it covers by half or more that the method left below half),\n"
                        "extra (inked by half or more, covered by less), written-more-than-once,\n"
                        "lost-sources (non-white pixels whose ink landed on no pixel), and the\n"
                        "round trip of the copy alone by the angle and back (round-trip-restored,\n"
                        "round-trip-lost, round-trip-added, against the picture before the scan).\n"
                        "--sweep counts missed, extra and written-more-than-once the same way for\n"
                        "every method at every angle of the range (at most %7 angles), on the\n"
                        "picture before the scan: a line an angle, the angle as you would type it,\n"
                        "then three columns a method, in the order --method lists them.\n"
                        "\n"
                        "%6The generation of a pixel is 0 where the scan never wrote it (its\n"
                        "colour stays), 1 for a copy of the text, 2 for a copy of a copy, and so on;\n"
                        "--generations paints them %4, then the same round again from 2.\n"
                        "\n"
                        "A .gif shows the picture before the scan, then the picture after every\n"
                        "K-th row, then the finished picture; no colour is approximated unless a\n"
                        "frame needs more than %1 (a note on standard error says so).\n"
                        "\n"
                        "Exit status: 0 done; %2 the command failed (its message on standard error)\n"
                        "or a file or standard output could not be written; %3 a bad option or value.\n"
                        "Files are written whole or not at all, and a failed command writes none\n"
                        "(frames already written stay). No display is needed: the renderer uses\n"
                        "Qt's offscreen platform.\n";

// Whether the whole of `text` was read.
bool ReadWhole(const QByteArray &text, std::from_chars_result read)
{
    return read.ec == std::errc() && read.ptr == text.constEnd();
}

// A whole number in decimal, nothing around it: " 5" and "5 " are refused
// alike. A "+" before the digits is taken too ("--size +64").
bool ParseWhole(const QByteArray &text, long low, long high, int &value)
{
    const char *digits = text.constBegin();
    if (text.startsWith('+') && !text.startsWith("+-"))
        ++digits;
    long v = 0;
    if (!ReadWhole(text, std::from_chars(digits, text.constEnd(), v)) || v < low || v > high)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Hundredths of a second as seconds: 65535 is "655.35". (The double nearest
// to n / 100 is far closer to it than half a hundredth, so two decimals give
// n back exactly.)
std::string Seconds(long hundredths)
{
    return QByteArray::number(static_cast<double>(hundredths) / 100, 'f', 2).toStdString();
}

// "X,Y": two whole numbers, each from 0 to size - 1.
bool ParsePixel(const QByteArray &text, int size, TPoint &pixel)
{
    const qsizetype comma = text.indexOf(',');
    if (comma < 0)
        return false;
    return ParseWhole(text.left(comma), 0, size - 1, pixel.X) &&
           ParseWhole(text.mid(comma + 1), 0, size - 1, pixel.Y);
}

bool ParseColor(const QByteArray &text, TColor &colour)
{
    std::uint32_t rgb = 0;
    if (text.size() != 7 || text[0] != '#' ||
        !ReadWhole(text, std::from_chars(text.constBegin() + 1, text.constEnd(), rgb, 16)))
        return false;
    colour = RGBToColor(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                        static_cast<std::uint8_t>(rgb));
    return true;
}

} // namespace

std::string UsageHint()
{
    return qt::UsageHint(kRenderName, kOperands);
}

// Words wrapped to lines of at most `width` characters, the first line
// indented by `first` spaces and every other by `indent`.
std::string Wrapped(const std::string &words, std::size_t width, std::size_t first, std::size_t indent)
{
    std::string out(first, ' ');
    std::size_t lineLength = first;
    std::size_t start = 0;
    while (start < words.size()) {
        std::size_t end = words.find(' ', start);
        if (end == std::string::npos)
            end = words.size();
        const std::string word = words.substr(start, end - start);
        if (lineLength > first && lineLength + 1 + word.size() > width) {
            out += "\n" + std::string(indent, ' ');
            lineLength = indent;
        } else if (lineLength > first) {
            out += ' ';
            ++lineLength;
        }
        out += word;
        lineLength += word.size();
        start = end + 1;
    }
    return out + "\n";
}

// The methods of --method, from the table: name, how it rotates, what its
// counts mean.
std::string MethodsHelp()
{
    std::string text = "--method NAME:\n";
    for (const TMethod &m : Methods()) {
        text += Wrapped(std::string(m.Name) + ": " + m.Summary + ".", 76, 2, 4);
        text += Wrapped("--stats: " + std::string(m.Counts) + ".", 76, 4, 6);
    }
    return text + "\n";
}

// Which methods keep a history of copies, from the table.
std::string HistoryHelp()
{
    std::vector<std::string> with;
    std::vector<std::string> without;
    for (const TMethod &m : Methods())
        (m.HasHistory ? with : without).push_back(m.Name);
    std::string text = "--explain and --generations follow the history of copies that only";
    for (std::size_t i = 0; i < with.size(); ++i)
        text += (i == 0 ? " --method " : ", ") + with[i];
    text += " keeps: not with";
    for (std::size_t i = 0; i < without.size(); ++i)
        text += (i == 0 ? " " : (i + 1 == without.size() ? " or " : ", ")) + without[i];
    return Wrapped(text + ".", 76, 0, 0);
}

std::string HelpText()
{
    std::string text = qt::UsageLine(kRenderName, kOperands) + kHelpStart + qt::OptionsHelp(TOptions().All());
    QStringList colours;
    for (int g = 0; g < kGenerationColourCount; ++g) {
        const TRGB c = kGenerationColours[g].Colour;
        colours << QStringLiteral("%1 %2 %3")
                       .arg(g + 1)
                       .arg(QLatin1String(kGenerationColours[g].Name), ColorText(RGBToColor(c.R, c.G, c.B)));
    }
    return text + QString::fromLatin1(kHelpEnd)
                      .arg(TGifAnimation::kMostColours)
                      .arg(kExitFailure)
                      .arg(kExitUsage)
                      .arg(colours.join(QStringLiteral(", ")))
                      .arg(QString::fromStdString(MethodsHelp()), QString::fromStdString(HistoryHelp()))
                      .arg(kMostSweepAngles)
                      .toStdString();
}

TParsedRenderCommandLine ParseRenderCommandLine(int argc, char **argv)
{
    std::vector<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return ParseRenderCommandLine(arguments);
}

TParsedRenderCommandLine ParseRenderCommandLine(const std::vector<QByteArray> &arguments)
{
    using TAction = TParsedRenderCommandLine::TAction;
    TParsedRenderCommandLine result;
    auto fail = [&](std::string why) {
        result.Action = TAction::UsageError;
        result.Error = std::move(why);
        return result;
    };

    const TOptions o;
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.addOptions(o.All());
    result.Action = qt::ReadCommandLine(
        parser, QByteArrayList{kRenderName} + QByteArrayList(arguments.begin(), arguments.end()), o.Help,
        o.Version, result.Error);
    if (result.Action != TAction::Run)
        return result;

    TRenderCommandLine &a = result.Args;
    auto value = [&](const QCommandLineOption &option) { return ArgumentBytes(parser.value(option)); };
    auto name = [](const QCommandLineOption &option) { return OptionName(option.names().first()); };
    auto whole = [&](const QCommandLineOption &option, long low, long high, int &out) {
        if (ParseWhole(value(option), low, high, out))
            return true;
        result.Error = name(option) + " wants a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high) + ", not " + Quoted(value(option));
        return false;
    };
    // A place to write to, or the pixel to explain, is named once: of two,
    // one would be dropped.
    auto once = [&](const QCommandLineOption &option) {
        const QStringList given = parser.values(option);
        if (given.size() < 2)
            return true;
        result.Error = name(option) + " is given more than once: " + Quoted(ArgumentBytes(given[0])) + " and " +
                       Quoted(ArgumentBytes(given[1]));
        return false;
    };
    // A file or folder name (`what`): the bytes given; an empty one is an error.
    auto file = [&](const QCommandLineOption &option, QByteArray &out, const char *what = "file name") {
        if (!parser.isSet(option))
            return true;
        if (!once(option))
            return false;
        out = value(option);
        if (out.isEmpty()) {
            result.Error = name(option) + " needs a " + what + ", not an empty one";
            return false;
        }
        return true;
    };

    if (parser.isSet(o.Angle))
        a.Render.Angle = value(o.Angle).toStdString();
    if (parser.isSet(o.Font)) {
        a.Render.Font.Name = value(o.Font).toStdString();
        if (a.Render.Font.Name.empty())
            return fail("--font needs a face name, not an empty one");
    }
    if (parser.isSet(o.Height) && !whole(o.Height, -kLargestFontHeight, kLargestFontHeight, a.Render.Font.Height))
        return fail(result.Error);
    a.Render.Font.Bold = parser.isSet(o.Bold);
    a.Render.Font.Italic = parser.isSet(o.Italic);
    a.Render.Font.Underline = parser.isSet(o.Underline);
    a.Render.Font.StrikeOut = parser.isSet(o.StrikeOut);
    if (parser.isSet(o.Color) && !ParseColor(value(o.Color), a.Render.Font.Color))
        return fail("--color wants #RRGGBB, not " + Quoted(value(o.Color)));
    if (parser.isSet(o.Size) && !whole(o.Size, 1, kLargestSize, a.Render.Size))
        return fail(result.Error);
    if (!file(o.Output, a.Output) || !file(o.Before, a.Before) || !file(o.From, a.From))
        return fail(result.Error);
    if (!file(o.Frames, a.Frames, "folder name"))
        return fail(result.Error);
    if (parser.isSet(o.Overwrite)) {
        if (a.Frames.isEmpty())
            return fail("--overwrite needs --frames");
        a.Overwrite = true;
    }
    if (parser.isSet(o.Method)) {
        const QByteArray method = value(o.Method);
        const TMethod *found = FindMethod(method.toStdString());
        if (!found)
            return fail("--method wants " + MethodNames() + ", not " + Quoted(method));
        a.Render.Method = found->Id;
    }
    const bool animation = ImageFormatFor(a.Output) == TImageFormat::Gif;
    if (parser.isSet(o.Every)) {
        if (a.Frames.isEmpty() && !animation)
            return fail("--every needs --frames or -o FILE.gif");
        if (!whole(o.Every, 1, kLargestSize, a.Every))
            return fail(result.Error);
    }
    if (parser.isSet(o.Duration)) {
        if (!animation)
            return fail("--duration needs -o FILE.gif");
        const TSecondsRange range{kShortestDuration, kLongestDuration};
        const std::optional<double> seconds = ReadSeconds(value(o.Duration).toStdString(), range);
        if (!seconds)
            return fail(SecondsError("--duration", range, Quoted(value(o.Duration))));
        a.Duration = *seconds;
    }
    if (animation) {
        // The play time is the one asked for, or refused: a frame is never
        // stretched to the shortest delay that plays, nor cut to the longest
        // that can be written.
        const TScanAnimation::TScanDelays delays = TScanAnimation::Delays(a.Render.Size, a.Every, a.Duration);
        const std::string duration = parser.isSet(o.Duration)
                                         ? "--duration " + Quoted(value(o.Duration))
                                         : "the default --duration " + Number(kDefaultDuration).toStdString();
        if (delays.Longest > TGifAnimation::kLongestDelay)
            return fail(duration + " would show a frame for " + Seconds(delays.Longest) +
                        " s; a GIF frame lasts " + Seconds(TGifAnimation::kLongestDelay) +
                        " s at most (more frames: a smaller --every)");
        if (delays.Shortest < TGifAnimation::kShortestDelay)
            return fail(duration + " is too short for the scan's " + std::to_string(delays.Frames) +
                        " frames: a GIF frame plays as written for " + Seconds(TGifAnimation::kShortestDelay) +
                        " s at least, " + Seconds(long(delays.Frames) * TGifAnimation::kShortestDelay) +
                        " s for them all (fewer frames: a larger --every)");
    }
    a.Render.Stats = parser.isSet(o.Stats);
    a.Render.Faults = parser.isSet(o.Faults);
    if (parser.isSet(o.Rows)) {
        if (!once(o.Rows) || !whole(o.Rows, 0, a.Render.Size, a.Render.Rows))
            return fail(result.Error);
        // What needs the whole scan: its every row, or the finished copy.
        if (animation)
            return fail("--rows writes the picture of one moment, not the animation " + Quoted(a.Output));
        for (const QCommandLineOption *needsAll : {&o.Frames, &o.Faults, &o.RoundTrip, &o.Compare})
            if (parser.isSet(*needsAll))
                return fail("--rows stops the scan, and " + name(*needsAll) + " needs the whole scan");
    }
    if (parser.isSet(o.Explain)) {
        if (!once(o.Explain))
            return fail(result.Error);
        if (!ParsePixel(value(o.Explain), a.Render.Size, a.ExplainPixel))
            return fail("--explain wants X,Y, a pixel of the " + std::to_string(a.Render.Size) + " x " +
                        std::to_string(a.Render.Size) + " picture (each from 0 to " +
                        std::to_string(a.Render.Size - 1) + "), not " + Quoted(value(o.Explain)));
        a.Render.Explain = true;
    }
    if (!file(o.ExplainPicture, a.ExplainPicture))
        return fail(result.Error);
    for (const QCommandLineOption *needs : {&o.Json, &o.Bits, &o.ExplainPicture})
        if (parser.isSet(*needs) && !a.Render.Explain)
            return fail(name(*needs) + " needs --explain X,Y");
    a.Json = parser.isSet(o.Json);
    a.Bits = parser.isSet(o.Bits);
    if (!a.ExplainPicture.isEmpty() && ImageFormatFor(a.ExplainPicture) != TImageFormat::Png &&
        !IsSvgFile(a.ExplainPicture))
        return fail("--explain-picture writes a .png or an .svg, not " + Quoted(a.ExplainPicture));
    if (!file(o.RoundTrip, a.RoundTrip))
        return fail(result.Error);
    if (!a.RoundTrip.isEmpty() && ImageFormatFor(a.RoundTrip) != TImageFormat::Png)
        return fail("--round-trip writes a .png, not " + Quoted(a.RoundTrip));
    a.Render.RoundTrip = !a.RoundTrip.isEmpty();
    if (!file(o.Compare, a.Compare))
        return fail(result.Error);
    if (!a.Compare.isEmpty() && ImageFormatFor(a.Compare) != TImageFormat::Png)
        return fail("--compare writes a .png, not " + Quoted(a.Compare));
    if (parser.isSet(o.Sweep)) {
        if (!once(o.Sweep))
            return fail(result.Error);
        std::string why;
        if (!ParseSweepRange(value(o.Sweep).toStdString(), a.Sweep, why))
            return fail("--sweep wants FROM:TO:STEP: " + why);
        a.Sweeping = true;
        a.Render.Sweep = true;
    }
    if (!file(o.Plot, a.Plot))
        return fail(result.Error);
    if (!a.Plot.isEmpty() && !a.Sweeping)
        return fail("--plot needs --sweep FROM:TO:STEP");
    if (!a.Plot.isEmpty() && !IsSvgFile(a.Plot))
        return fail("--plot writes an .svg, not " + Quoted(a.Plot));
    a.Render.Generations = parser.isSet(o.Generations);
    if (!MethodOf(a.Render.Method).HasHistory)
        for (const QCommandLineOption *history : {&o.Generations, &o.ExplainPicture})
            if (parser.isSet(*history))
                return fail(std::string("the ") + MethodOf(a.Render.Method).Name +
                            " scan has no history of copies: " + name(*history) +
                            " follows the program's scan (--method forward)");

    if (!parser.isSet(o.Output) && !a.Render.Explain && a.Compare.isEmpty() && !a.Sweeping)
        return fail("-o FILE is required");
    for (const QByteArray *f : {&a.Output, &a.Before})
        if (!f->isEmpty() && !ImageFormatFor(*f))
            return fail("cannot tell the image format of " + Quoted(*f) + ": use .png, .bmp, .ppm or .gif");
    if (a.Render.Generations && (a.Output.isEmpty() || animation))
        return fail("--generations paints the picture of -o: a .png, .bmp or .ppm");
    if (ImageFormatFor(a.Before) == TImageFormat::Gif)
        return fail("--before writes .png, .bmp or .ppm, not " + Quoted(a.Before) +
                    ": a .gif is the animation of -o");

    if (parser.isSet(o.Scale)) {
        if (!whole(o.Scale, 1, kLargestScale, a.Render.Scale))
            return fail(result.Error);
        if (a.Output.isEmpty() && a.Before.isEmpty() && a.ExplainPicture.isEmpty())
            return fail("--scale needs a picture to write: -o, --before or --explain-picture");
        if (animation)
            return fail("--scale writes still pictures, not the animation " + Quoted(a.Output));
        if (static_cast<long>(a.Render.Size) * a.Render.Scale > kLargestSize)
            return fail("--scale " + std::to_string(a.Render.Scale) + " at --size " +
                        std::to_string(a.Render.Size) + " makes pictures of " +
                        std::to_string(long(a.Render.Size) * a.Render.Scale) + " pixels a side, more than " +
                        std::to_string(kLargestSize));
    }
    a.Render.WantBefore = !a.Before.isEmpty();
    a.Render.FromPicture = !a.From.isEmpty();
    result.Action = TAction::Run;
    return result;
}

} // namespace rotation::render
