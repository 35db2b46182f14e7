/*
 * Paints magnified views of a picture with QPainter and composes two of them, with captions and a
 * legend, into one image. PaintMagnifiedView works in layers, each over the last: cell colours,
 * grid, frame, dots, cross. ExplanationPicture gets both views from ExplanationViews, paints them
 * through it, then draws the legend with the same colours and PaintFrame, so that marks and legend
 * agree. Positions in a view are counted in cells from its top-left corner and multiplied by the
 * cell size when drawn.
 */
#include "qtsurface/explainview.h"

#include <QFont>
#include <QPainter>

#include <algorithm>

namespace rotation::qt {

namespace {

QColor Colour(TRGB c)
{
    return QColor(c.R, c.G, c.B);
}

const QColor kOutside = Colour(kViewStyle.Outside);
const QColor kGrid = Colour(kViewStyle.Grid);
const QColor kDot = Colour(kViewStyle.Dot);
const QColor kDotEdge = Colour(kViewStyle.DotEdge);
const QColor kMarkedDot = Colour(kViewStyle.MarkedDot);
const QColor kMarkedDotEdge = Colour(kViewStyle.MarkedDotEdge);
const QColor kFrame = Colour(kViewStyle.Frame);
const QColor kFrameEdge = Colour(kViewStyle.FrameEdge);

// The frame around a cell: its edge, then the frame over it, both wholly
// outside the cell, so that the cell's colour shows whole; the dots and the
// cross are painted after it, over it, so that it covers none of them.
void PaintFrame(QPainter &painter, const QRectF &cell)
{
    painter.setBrush(Qt::NoBrush);
    // The edge is 2 wider than the frame and both follow the same outline, so 1 of it shows on
    // either side. With a frame width of 2, the edge covers 0 to 4 out from the cell and the frame
    // 1 to 3.
    const double outer = kViewStyle.FrameWidth + 2;
    for (const auto &[colour, width] : {std::pair{kFrameEdge, outer}, std::pair{kFrame, kViewStyle.FrameWidth}}) {
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        // A pen is centred on the outline: the outline half the frame's whole
        // width out from the cell, the edge's inner side on the cell's border.
        const double out = outer / 2;
        painter.drawRect(cell.adjusted(-out, -out, out, out));
    }
}
const QColor kCross = Colour(kViewStyle.Cross);
const QColor kHatch = Colour(kViewStyle.Hatch);

} // namespace

QString Caption(const TMagnifiedView &view)
{
    return QString::fromStdString(view.Caption);
}

void PaintMagnifiedView(QPainter &painter, const QPoint &topLeft, int cell, const TRaster &picture,
                        const TMagnifiedView &view)
{
    // The translation, clip, pen, brush and render hint set below are undone by the restore at the
    // end; otherwise a second view would be shifted by the first one's corner.
    painter.save();
    painter.translate(topLeft);
    // May be negative near the picture's border: with a radius of 8, a centre at x = 3 gives left
    // = -5, and the first five columns are painted in kOutside.
    const int left = view.Centre.X - kViewRadius;
    const int top = view.Centre.Y - kViewRadius;
    for (int j = 0; j < kViewSide; ++j)
        for (int i = 0; i < kViewSide; ++i) {
            const int x = left + i;
            const int y = top + j;
            QColor colour = kOutside;
            bool nearlyWhite = false;
            if (x >= 0 && x < picture.Width() && y >= 0 && y < picture.Height()) {
                // Three bytes a pixel, blue first: x = 5 starts at byte 15 of its row, and red is
                // p[2].
                const std::uint8_t *p = picture.ScanLine(y) + 3 * static_cast<std::ptrdiff_t>(x);
                colour = QColor(p[2], p[1], p[0]);
                nearlyWhite = IsNearlyWhitePixel(p);
            }
            painter.fillRect(i * cell, j * cell, cell, cell, colour);
            // Not white, though it looks so: hatched, as the scan sees ink there.
            if (nearlyWhite)
                painter.fillRect(i * cell, j * cell, cell, cell, QBrush(kHatch, Qt::BDiagPattern));
        }
    painter.setPen(QPen(kGrid, 1));
    // One line more than there are cells, to close the right and bottom sides.
    for (int k = 0; k <= kViewSide; ++k) {
        painter.drawLine(k * cell, 0, k * cell, kViewSide * cell);
        painter.drawLine(0, k * cell, kViewSide * cell, k * cell);
    }

    // Dots and frame may reach past the view and are cut here. The 1 added keeps the closing grid
    // line: a view of 340 has it at 340, which a clip 340 wide would drop.
    painter.setClipRect(0, 0, kViewSide * cell + 1, kViewSide * cell + 1);
    PaintFrame(painter, QRectF(kViewRadius * cell, kViewRadius * cell, cell, cell));
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const TViewDot &d : DrawnDots(view)) {
        // Radii grow with the cell, while the pen widths stay as they are in kViewStyle.
        const double radius = cell * (d.Marked ? kViewStyle.MarkedDotRadius : kViewStyle.DotRadius);
        painter.setPen(d.Marked ? QPen(kMarkedDotEdge, kViewStyle.MarkedDotEdgeWidth)
                                : QPen(kDotEdge, kViewStyle.DotEdgeWidth));
        painter.setBrush(d.Marked ? kMarkedDot : kDot);
        painter.drawEllipse(QPointF(d.X * cell, d.Y * cell), radius, radius);
    }
    if (view.Cross) {
        // Brings the cross into the same cell units as the dots, so that the same multiplication
        // places it.
        const TViewDot cross = InViewCells(view, view.CrossX, view.CrossY);
        const QPointF c(cross.X * cell, cross.Y * cell);
        const double arm = cell * kViewStyle.CrossArm;
        painter.setPen(QPen(kCross, kViewStyle.CrossWidth));
        painter.drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
        painter.drawLine(c + QPointF(-arm, arm), c + QPointF(arm, -arm));
    }
    painter.restore();
}

QImage ExplanationPicture(const TPixelExplainer &explainer, const TPixelExplanation &explanation, int scale)
{
    const auto [target, source] = ExplanationViews(explainer, explanation);
    const TFigureLayout &f = kFigureLayout;
    // Zero or a negative scale counts as 1, so the image is never smaller than the layout.
    scale = std::max(scale, 1);
    QImage image(f.Width() * scale, f.Height() * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // From here on everything is in layout units, text size included: at scale 3 a cell of 20
    // covers 60 pixels of the image.
    painter.scale(scale, scale);
    QFont font = painter.font();
    font.setPixelSize(f.TextSize);
    painter.setFont(font);
    const TRaster &picture = explainer.Surface().Bitmap;
    const int side = f.ViewSide();
    int view = 0;
    for (const TMagnifiedView *v : {&target, &source}) {
        // An empty caption means that there is no view to paint. The index still advances, so the
        // source view keeps its own column when the target is left out.
        if (!v->Caption.empty()) {
            painter.setPen(Qt::black);
            painter.drawText(QRect(f.ViewLeft(view), f.Margin, side, f.Caption), Qt::AlignLeft | Qt::AlignTop,
                             Caption(*v));
            PaintMagnifiedView(painter, QPoint(f.ViewLeft(view), f.ViewTop()), f.Cell, picture, *v);
        }
        ++view;
    }
    constexpr int kMargin = kFigureLayout.Margin;
    constexpr int kGap = kFigureLayout.Gap;

    // The legend: each mark drawn as in the views, with its words.
    const int y = f.LegendTop();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Draws one line of the legend with a dot: `at` is its left edge, the dot's centre lies 8
    // right and 8 down, and the words start 22 right with their baseline 13 down. The frame, hatch
    // and cross entries below repeat these offsets by hand, so change them together.
    auto entry = [&](int at, int line, const QColor &fill, const QColor &pen, double radius,
                     const QString &words) {
        const QPointF c(at + 8, y + line * f.LegendLine + 8);
        painter.setPen(QPen(pen, 1.5));
        painter.setBrush(fill);
        painter.drawEllipse(c, radius, radius);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(at + 22, y + line * f.LegendLine + 13), words);
    };
    const TViewLegend legend = ViewLegend(explanation);
    entry(kMargin, 0, kDot, kDotEdge, kPictureCell * kViewStyle.DotRadius, QString::fromUtf8(legend.Dot));
    entry(kMargin, 1, kMarkedDot, kMarkedDotEdge, kPictureCell * kViewStyle.MarkedDotRadius,
          QString::fromUtf8(legend.MarkedDot));
    painter.setBrush(Qt::NoBrush);
    PaintFrame(painter, QRectF(kMargin + side + kGap + 3, y + 3, 10, 10));
    // PaintFrame leaves its own pen set, which would colour the words.
    painter.setPen(Qt::black);
    painter.drawText(QPointF(kMargin + side + kGap + 22, y + 13), QString::fromUtf8(legend.Frame));
    painter.fillRect(QRect(kMargin + 2, y + 2 * f.LegendLine + 2, 12, 12), QBrush(kHatch, Qt::BDiagPattern));
    painter.drawText(QPointF(kMargin + 22, y + 2 * f.LegendLine + 13), QString::fromUtf8(legend.NearlyWhite));
    // The cross is explained only when the source view has one; otherwise its place in the legend
    // stays blank.
    if (source.Cross) {
        const QPointF c(kMargin + side + kGap + 8, y + f.LegendLine + 8);
        painter.setPen(QPen(kCross, kViewStyle.CrossWidth));
        painter.drawLine(c + QPointF(-6, -6), c + QPointF(6, 6));
        painter.drawLine(c + QPointF(-6, 6), c + QPointF(6, -6));
        painter.setPen(Qt::black);
        painter.drawText(QPointF(kMargin + side + kGap + 22, y + f.LegendLine + 13),
                         QString::fromUtf8(legend.Cross));
    }
    painter.end();
    return image;
}

} // namespace rotation::qt
