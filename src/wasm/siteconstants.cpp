// Prints, as one JSON object, what the page shares with the program and can
// read before the core has loaded: the window titles, the entry's text and
// the text font at the start, the font chooser's sizes, the two lines
// "Draw" writes, and for the explain panel what it says before there is
// anything to explain, the style of its magnified views and the label of
// the colouring by generation.
// scripts/make-site runs it under Node.js at build time, writes it into the
// site as constants.json and cuts the bundled fonts down to the characters
// of its texts and the page's own.
#include "core/command.h"
#include "core/explanation.h"
#include "core/explanationfigure.h"
#include "core/faultmarks.h"
#include "core/fontsize.h"
#include "core/scanfaults.h"
#include "core/scanhistory.h"
#include "core/scanmethod.h"
#include "core/startup.h"
#include "core/types.h"
#include "wasm/json.h"
#include "wasm/lab.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

using namespace rotation;

// A string for JSON, as the page's results write them.
std::string Text(std::string_view text)
{
    return page::JsonText(text);
}

std::string Bool(bool value)
{
    return value ? "true" : "false";
}

std::string Colour(TRGB c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.R, c.G, c.B);
    return Text(text);
}

std::string ViewStyle()
{
    const TViewStyle &s = kViewStyle;
    char sizes[256];
    std::snprintf(
        sizes, sizeof sizes,
        "\"dotRadius\": %.17g, \"markedDotRadius\": %.17g, \"crossArm\": %.17g, \"dotEdgeWidth\": %.17g, "
        "\"markedDotEdgeWidth\": %.17g, \"frameWidth\": %.17g, \"crossWidth\": %.17g",
        s.DotRadius, s.MarkedDotRadius, s.CrossArm, s.DotEdgeWidth, s.MarkedDotEdgeWidth, s.FrameWidth,
        s.CrossWidth);
    return "{\"outside\": " + Colour(s.Outside) + ", \"grid\": " + Colour(s.Grid) + ", \"dot\": " + Colour(s.Dot) +
           ", \"dotEdge\": " + Colour(s.DotEdge) + ", \"markedDot\": " + Colour(s.MarkedDot) +
           ", \"markedDotEdge\": " + Colour(s.MarkedDotEdge) + ", \"frame\": " + Colour(s.Frame) +
           ", \"frameEdge\": " + Colour(s.FrameEdge) + ", \"cross\": " + Colour(s.Cross) +
           ", \"hatch\": " + Colour(s.Hatch) + ", " + sizes + "}";
}

// The figure's layout, for the figure the page paints as PNG to match the
// SVG the core writes.
std::string FigureLayout()
{
    const TFigureLayout &f = kFigureLayout;
    char text[160];
    std::snprintf(text, sizeof text,
                  "{\"cell\": %d, \"margin\": %d, \"caption\": %d, \"gap\": %d, \"legend\": %d, "
                  "\"textSize\": %d, \"legendLine\": %d}",
                  f.Cell, f.Margin, f.Caption, f.Gap, f.Legend, f.TextSize, f.LegendLine);
    return text;
}

} // namespace

int main()
{
    const TFontDesc font = StartupTextFont();
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", ColorRed(font.Color), ColorGreen(font.Color),
                  ColorBlue(font.Color));
    std::printf("{\n \"smallestPoints\": %d,\n \"largestPoints\": %d,\n", kSmallestPoints, kLargestPoints);
    std::printf(" \"controlPanelTitle\": %s,\n \"drawingWindowTitle\": %s,\n \"startEntry\": %s,\n",
                Text(kControlPanelTitle).c_str(), Text(kDrawingWindowTitle).c_str(), Text(kStartEntry).c_str());
    std::printf(
        " \"startupFont\": {\"name\": %s, \"height\": %d, \"bold\": %s, \"italic\": %s, \"underline\": %s, "
        "\"strikeout\": %s, \"color\": %s},\n",
        Text(font.Name).c_str(), font.Height, Bool(font.Bold).c_str(), Bool(font.Italic).c_str(),
        Bool(font.Underline).c_str(), Bool(font.StrikeOut).c_str(), Text(colour).c_str());
    std::printf(" \"lines\": [%s, %s],\n", Text(kFirstLine).c_str(), Text(kSecondLine).c_str());
    std::printf(" \"explainTitle\": %s,\n \"nothingDrawnYet\": %s,\n \"drawRunning\": %s,\n",
                Text(kExplainTitle).c_str(), Text(kNothingDrawnYet).c_str(), Text(kDrawRunning).c_str());
    std::printf(" \"pictureNotDrawnYet\": %s,\n", Text(kPictureNotDrawnYet).c_str());
    // The explanations are made while the page runs; their one character
    // beyond ASCII, the degree sign, comes with a heading, for the fonts.
    TRunFacts facts;
    facts.ScanStarted = true;
    facts.Degrees = 60;
    std::printf(" \"headingSample\": %s,\n", Text(ExplanationHeading(TPoint{150, 11}, facts)).c_str());
    std::printf(" \"showNumbers\": %s,\n \"showBits\": %s,\n \"numbersHeading\": %s,\n",
                Text(kShowNumbers).c_str(), Text(kShowBits).c_str(), Text(kNumbersHeading).c_str());
    std::printf(" \"viewStyle\": %s,\n \"figureLayout\": %s,\n \"colourByGeneration\": %s,\n", ViewStyle().c_str(),
                FigureLayout().c_str(), Text(kColourByGeneration).c_str());
    // The scan methods, from the core's table, the program's own first.
    std::printf(" \"methods\": [");
    for (std::size_t i = 0; i < Methods().size(); ++i) {
        const TMethod &m = Methods()[i];
        std::printf("%s\n  {\"name\": %s, \"summary\": %s, \"counts\": %s, \"hasHistory\": %s}", i ? "," : "",
                    Text(m.Name).c_str(), Text(m.Summary).c_str(), Text(m.Counts).c_str(),
                    Bool(m.HasHistory).c_str());
    }
    std::printf("\n ],\n");
    // How the faults are marked, as the program marks them, and the round
    // trip's legend.
    std::printf(" \"markFaults\": %s,\n \"nextFault\": %s,\n \"previousFault\": %s,\n \"faultMarks\": [",
                Text(kMarkFaults).c_str(), Text(kNextFault).c_str(), Text(kPreviousFault).c_str());
    for (std::size_t i = 0; i < FaultColours().size(); ++i) {
        const TFaultColour &c = FaultColours()[i];
        std::printf("%s\n  {\"key\": %s, \"colour\": %s, \"colourName\": %s, \"meaning\": %s}", i ? "," : "",
                    Text(page::FaultKey(c.Bit)).c_str(), Colour(c.Colour).c_str(), Text(c.Name).c_str(),
                    Text(c.Meaning).c_str());
    }
    std::printf("\n ],\n \"roundTripLegend\": %s\n}\n", Text(kRoundTripLegend).c_str());
}
