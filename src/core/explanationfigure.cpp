#include "core/explanationfigure.h"

#include <algorithm>

namespace rotation {

namespace {

// A coordinate: the fewest digits that give the double again, as everywhere
// in the program's numbers, and the same in every locale.
std::string Number(double v)
{
    return ShortestDecimalText(v);
}

std::string Colour(TRGB c)
{
    return "rgb(" + std::to_string(c.R) + "," + std::to_string(c.G) + "," + std::to_string(c.B) + ")";
}

// Text as XML character data or an attribute's value.
std::string Escaped(const std::string &text)
{
    std::string out;
    for (const char c : text)
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    return out;
}

class TSvg {
public:
    std::string text;

    // Appends each part in turn: no temporary strings, less code.
    template <class... Parts>
    void Put(const Parts &...parts)
    {
        (text.append(parts), ...);
    }

    void Rect(double x, double y, double w, double h, const std::string &fill, const std::string &more = "")
    {
        Put("<rect x=\"", Number(x), "\" y=\"", Number(y), "\" width=\"", Number(w), "\" height=\"", Number(h),
            "\" fill=\"", fill, "\"", more, "/>\n");
    }
    void Circle(double x, double y, double r, TRGB fill, TRGB edge, double edgeWidth, const char *kind)
    {
        Put("<circle class=\"", std::string(kind), "\" cx=\"", Number(x), "\" cy=\"", Number(y), "\" r=\"",
            Number(r), "\" fill=\"", Colour(fill), "\" stroke=\"", Colour(edge), "\" stroke-width=\"",
            Number(edgeWidth), "\"/>\n");
    }
    void Line(double x1, double y1, double x2, double y2, TRGB colour, double width)
    {
        Put("<line x1=\"", Number(x1), "\" y1=\"", Number(y1), "\" x2=\"", Number(x2), "\" y2=\"", Number(y2),
            "\" stroke=\"", Colour(colour), "\" stroke-width=\"", Number(width), "\"/>\n");
    }
    void Text(double x, double y, const std::string &words)
    {
        Put("<text x=\"", Number(x), "\" y=\"", Number(y), "\">", Escaped(words), "</text>\n");
    }
    // The frame around the square at (x, y) of `side`: its edge, then the
    // frame over it, both wholly outside the square (a stroke is centred on
    // its outline), as the painted views draw it.
    void Frame(double x, double y, double side)
    {
        const double outer = kViewStyle.FrameWidth + 2;
        const double out = outer / 2;
        for (const auto &[colour, width] :
             {std::pair{kViewStyle.FrameEdge, outer}, std::pair{kViewStyle.Frame, kViewStyle.FrameWidth}})
            Rect(x - out, y - out, side + 2 * out, side + 2 * out, "none",
                 " class=\"frame\" stroke=\"" + Colour(colour) + "\" stroke-width=\"" + Number(width) + "\"");
    }
    void Cross(double x, double y, double arm)
    {
        Put("<g class=\"cross\">\n");
        Line(x - arm, y - arm, x + arm, y + arm, kViewStyle.Cross, kViewStyle.CrossWidth);
        Line(x - arm, y + arm, x + arm, y - arm, kViewStyle.Cross, kViewStyle.CrossWidth);
        Put("</g>\n");
    }
};

void View(TSvg &svg, double x0, double y0, const TRaster &picture, const TMagnifiedView &view)
{
    const TFigureLayout &f = kFigureLayout;
    const int cell = f.Cell;
    const int left = view.Centre.X - kViewRadius;
    const int top = view.Centre.Y - kViewRadius;
    svg.Put("<g class=\"view\" transform=\"translate(", Number(x0), ",", Number(y0), ")\">\n");
    svg.Put("<g class=\"cells\">\n");
    for (int j = 0; j < kViewSide; ++j)
        for (int i = 0; i < kViewSide; ++i) {
            const int x = left + i;
            const int y = top + j;
            TRGB colour = kViewStyle.Outside;
            bool nearlyWhite = false;
            if (x >= 0 && x < picture.Width() && y >= 0 && y < picture.Height()) {
                const std::uint8_t *p = picture.ScanLine(y) + 3 * static_cast<std::ptrdiff_t>(x);
                colour = TRGB{p[2], p[1], p[0]};
                nearlyWhite = IsNearlyWhitePixel(p);
            }
            svg.Rect(i * cell, j * cell, cell, cell, Colour(colour));
            // Not white, though it looks so: hatched, as the scan sees ink there.
            if (nearlyWhite)
                svg.Rect(i * cell, j * cell, cell, cell, "url(#hatch)", " class=\"nearly-white\"");
        }
    svg.Put("</g>\n");
    // The grid on the pixels' edges, at half pixels so that it is one pixel
    // wide and crisp, as the painted views have it.
    std::string grid;
    for (int k = 0; k <= kViewSide; ++k) {
        const std::string at = Number(k * cell + 0.5);
        const std::string end = std::to_string(kViewSide * cell + 1);
        grid += "M" + at + ",0V" + end + "M0," + at + "H" + end;
    }
    svg.Put("<path class=\"grid\" d=\"", grid, "\" fill=\"none\" stroke=\"", Colour(kViewStyle.Grid),
            "\" stroke-width=\"1\"/>\n");
    svg.Put("<g clip-path=\"url(#view-clip)\">\n");
    svg.Frame(kViewRadius * cell, kViewRadius * cell, cell);
    for (const TViewDot &d : DrawnDots(view))
        if (d.Marked)
            svg.Circle(d.X * cell, d.Y * cell, cell * kViewStyle.MarkedDotRadius, kViewStyle.MarkedDot,
                       kViewStyle.MarkedDotEdge, kViewStyle.MarkedDotEdgeWidth, "marked-dot");
        else
            svg.Circle(d.X * cell, d.Y * cell, cell * kViewStyle.DotRadius, kViewStyle.Dot, kViewStyle.DotEdge,
                       kViewStyle.DotEdgeWidth, "dot");
    if (view.Cross) {
        const TViewDot c = InViewCells(view, view.CrossX, view.CrossY);
        svg.Cross(c.X * cell, c.Y * cell, cell * kViewStyle.CrossArm);
    }
    svg.Put("</g>\n</g>\n");
}

} // namespace

std::string ExplanationSvg(const TPixelExplainer &explainer, const TPixelExplanation &explanation,
                           const TRaster &picture, int scale)
{
    scale = std::max(scale, 1);
    const auto [target, source] = ExplanationViews(explainer, explanation);
    const TFigureLayout &f = kFigureLayout;
    TSvg svg;
    svg.Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"",
            std::to_string(f.Width() * scale), "\" height=\"", std::to_string(f.Height() * scale),
            "\" viewBox=\"0 0 ", std::to_string(f.Width()), " ", std::to_string(f.Height()),
            "\" font-family=\"sans-serif\"", " font-size=\"", std::to_string(f.TextSize), "\">\n");
    svg.Put("<title>", Escaped(ExplanationHeading(explanation.Pixel, explainer.Facts())), "</title>\n");
    const std::string side = std::to_string(kViewSide * f.Cell + 1);
    svg.Put("<defs>\n<pattern id=\"hatch\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\">"
            "<path d=\"M0,8L8,0M-1,1L1,-1M7,9L9,7\" stroke=\"",
            Colour(kViewStyle.Hatch),
            "\" stroke-width=\"1\"/></pattern>\n"
            "<clipPath id=\"view-clip\"><rect x=\"0\" y=\"0\" width=\"",
            side, "\" height=\"", side, "\"/></clipPath>\n</defs>\n");
    svg.Rect(0, 0, f.Width(), f.Height(), "rgb(255,255,255)");
    int view = 0;
    for (const TMagnifiedView *v : {&target, &source}) {
        if (!v->Caption.empty()) {
            svg.Text(f.ViewLeft(view), f.Margin + f.TextSize, v->Caption);
            View(svg, f.ViewLeft(view), f.ViewTop(), picture, *v);
        }
        ++view;
    }

    // The legend: each mark drawn as in the views, with its words.
    const TViewLegend legend = ViewLegend(explanation);
    const int y = f.LegendTop();
    const int right = f.ViewLeft(1);
    const auto words = [&](int at, int line, const char *text) {
        svg.Text(at + 22, y + line * f.LegendLine + 13, text);
    };
    svg.Circle(f.Margin + 8, y + 8, f.Cell * kViewStyle.DotRadius, kViewStyle.Dot, kViewStyle.DotEdge, 1.5, "dot");
    words(f.Margin, 0, legend.Dot);
    svg.Circle(f.Margin + 8, y + f.LegendLine + 8, f.Cell * kViewStyle.MarkedDotRadius, kViewStyle.MarkedDot,
               kViewStyle.MarkedDotEdge, 1.5, "marked-dot");
    words(f.Margin, 1, legend.MarkedDot);
    svg.Frame(right + 3, y + 3, 10);
    words(right, 0, legend.Frame);
    svg.Rect(f.Margin + 2, y + 2 * f.LegendLine + 2, 12, 12, "url(#hatch)");
    words(f.Margin, 2, legend.NearlyWhite);
    if (source.Cross) {
        svg.Cross(right + 8, y + f.LegendLine + 8, 6);
        words(right, 1, legend.Cross);
    }
    svg.Put("</svg>\n");
    return svg.text;
}

} // namespace rotation
