#include "core/explanationfigure.h"

#include <algorithm>

namespace rotation {

namespace {

// The document as it is written, part after part: a number in the fewest
// digits that give the double again (as everywhere in the program's
// numbers, and the same in every locale), a whole number, a colour, text
// as it is or escaped. Each part is appended where it is made, with no
// strings in between: the page's WebAssembly pays for every temporary.
class TSvg {
public:
    std::string text;

    TSvg &operator<<(const char *part)
    {
        text += part;
        return *this;
    }
    TSvg &operator<<(const std::string &part)
    {
        text += part;
        return *this;
    }
    TSvg &operator<<(double v)
    {
        text += ShortestDecimalText(v);
        return *this;
    }
    TSvg &operator<<(int v)
    {
        text += std::to_string(v);
        return *this;
    }
    TSvg &operator<<(TRGB c) { return *this << "rgb(" << int{c.R} << "," << int{c.G} << "," << int{c.B} << ")"; }
    // Text as XML character data or an attribute's value.
    TSvg &Escaped(const char *words)
    {
        for (; *words; ++words)
            switch (const char c = *words) {
            case '&':
                text += "&amp;";
                break;
            case '<':
                text += "&lt;";
                break;
            case '>':
                text += "&gt;";
                break;
            case '"':
                text += "&quot;";
                break;
            default:
                text += c;
            }
        return *this;
    }

    // A rect up to its fill's value, which the caller writes and ends.
    TSvg &Rect(double x, double y, double w, double h)
    {
        return *this << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << w << "\" height=\"" << h
                     << "\" fill=\"";
    }
    void Circle(double x, double y, double r, TRGB fill, TRGB edge, double edgeWidth, const char *kind)
    {
        *this << "<circle class=\"" << kind << "\" cx=\"" << x << "\" cy=\"" << y << "\" r=\"" << r << "\" fill=\""
              << fill << "\" stroke=\"" << edge << "\" stroke-width=\"" << edgeWidth << "\"/>\n";
    }
    void Line(double x1, double y1, double x2, double y2, TRGB colour, double width)
    {
        *this << "<line x1=\"" << x1 << "\" y1=\"" << y1 << "\" x2=\"" << x2 << "\" y2=\"" << y2 << "\" stroke=\""
              << colour << "\" stroke-width=\"" << width << "\"/>\n";
    }
    void Text(double x, double y, const char *words)
    {
        (*this << "<text x=\"" << x << "\" y=\"" << y << "\">").Escaped(words) << "</text>\n";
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
            Rect(x - out, y - out, side + 2 * out, side + 2 * out)
                << "none\" class=\"frame\" stroke=\"" << colour << "\" stroke-width=\"" << width << "\"/>\n";
    }
    void Cross(double x, double y, double arm)
    {
        *this << "<g class=\"cross\">\n";
        Line(x - arm, y - arm, x + arm, y + arm, kViewStyle.Cross, kViewStyle.CrossWidth);
        Line(x - arm, y + arm, x + arm, y - arm, kViewStyle.Cross, kViewStyle.CrossWidth);
        *this << "</g>\n";
    }
};

// A view's dots, in the order they are drawn.
void Dots(TSvg &svg, const TMagnifiedView &view)
{
    const int cell = kFigureLayout.Cell;
    for (const TViewDot &d : DrawnDots(view))
        if (d.Marked)
            svg.Circle(d.X * cell, d.Y * cell, cell * kViewStyle.MarkedDotRadius, kViewStyle.MarkedDot,
                       kViewStyle.MarkedDotEdge, kViewStyle.MarkedDotEdgeWidth, "marked-dot");
        else
            svg.Circle(d.X * cell, d.Y * cell, cell * kViewStyle.DotRadius, kViewStyle.Dot, kViewStyle.DotEdge,
                       kViewStyle.DotEdgeWidth, "dot");
}

void View(TSvg &svg, double x0, double y0, const TRaster &picture, const TMagnifiedView &view)
{
    const TFigureLayout &f = kFigureLayout;
    const int cell = f.Cell;
    const int left = view.Centre.X - kViewRadius;
    const int top = view.Centre.Y - kViewRadius;
    svg << "<g class=\"view\" transform=\"translate(" << x0 << "," << y0 << ")\">\n";
    svg << "<g class=\"cells\">\n";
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
            svg.Rect(i * cell, j * cell, cell, cell) << colour << "\"/>\n";
            // Not white, though it looks so: hatched, as the scan sees ink there.
            if (nearlyWhite)
                svg.Rect(i * cell, j * cell, cell, cell) << "url(#hatch)\" class=\"nearly-white\"/>\n";
        }
    svg << "</g>\n";
    // The grid on the pixels' edges, at half pixels so that it is one pixel
    // wide and crisp, as the painted views have it.
    svg << "<path class=\"grid\" d=\"";
    const int end = kViewSide * cell + 1;
    for (int k = 0; k <= kViewSide; ++k) {
        const double at = k * cell + 0.5;
        svg << "M" << at << ",0V" << end << "M0," << at << "H" << end;
    }
    svg << "\" fill=\"none\" stroke=\"" << kViewStyle.Grid << "\" stroke-width=\"1\"/>\n";
    svg << "<g clip-path=\"url(#view-clip)\">\n";
    svg.Frame(kViewRadius * cell, kViewRadius * cell, cell);
    Dots(svg, view);
    if (view.Cross) {
        const TViewDot c = InViewCells(view, view.CrossX, view.CrossY);
        svg.Cross(c.X * cell, c.Y * cell, cell * kViewStyle.CrossArm);
    }
    svg << "</g>\n</g>\n";
}

// The document, written by a function that holds nothing to destroy: in the
// page's WebAssembly every call made while such an object lives costs a
// landing pad for exceptions.
void Document(TSvg &svg, const char *heading, const TMagnifiedView &target, const TMagnifiedView &source,
              const TViewLegend &legend, const TRaster &picture, int scale)
{
    const TFigureLayout &f = kFigureLayout;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\""
        << f.Width() * scale << "\" height=\"" << f.Height() * scale << "\" viewBox=\"0 0 " << f.Width() << " "
        << f.Height() << "\" font-family=\"sans-serif\" font-size=\"" << f.TextSize << "\">\n";
    (svg << "<title>").Escaped(heading) << "</title>\n";
    const int side = kViewSide * f.Cell + 1;
    svg << "<defs>\n<pattern id=\"hatch\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\">"
           "<path d=\"M0,8L8,0M-1,1L1,-1M7,9L9,7\" stroke=\""
        << kViewStyle.Hatch
        << "\" stroke-width=\"1\"/></pattern>\n"
           "<clipPath id=\"view-clip\"><rect x=\"0\" y=\"0\" width=\""
        << side << "\" height=\"" << side << "\"/></clipPath>\n</defs>\n";
    svg.Rect(0, 0, f.Width(), f.Height()) << "rgb(255,255,255)\"/>\n";
    int view = 0;
    for (const TMagnifiedView *v : {&target, &source}) {
        if (!v->Caption.empty()) {
            svg.Text(f.ViewLeft(view), f.Margin + f.TextSize, v->Caption.c_str());
            View(svg, f.ViewLeft(view), f.ViewTop(), picture, *v);
        }
        ++view;
    }

    // The legend: each mark drawn as in the views, with its words.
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
    svg.Rect(f.Margin + 2, y + 2 * f.LegendLine + 2, 12, 12) << "url(#hatch)\"/>\n";
    words(f.Margin, 2, legend.NearlyWhite);
    if (source.Cross) {
        svg.Cross(right + 8, y + f.LegendLine + 8, 6);
        words(right, 1, legend.Cross);
    }
    svg << "</svg>\n";
}

} // namespace

std::string ExplanationSvg(const TPixelExplainer &explainer, const TPixelExplanation &explanation,
                           const TRaster &picture, int scale)
{
    const auto [target, source] = ExplanationViews(explainer, explanation);
    const std::string heading = ExplanationHeading(explanation.Pixel, explainer.Facts());
    TSvg svg;
    Document(svg, heading.c_str(), target, source, ViewLegend(explanation), picture, std::max(scale, 1));
    return std::move(svg.text);
}

} // namespace rotation
