#include "qtsurface/explainview.h"

#include <QFont>
#include <QPainter>

#include <algorithm>

namespace rotation::qt {

namespace {

const QColor kOutside(228, 228, 228); // cells beyond the picture
const QColor kGrid(170, 170, 170);
const QColor kDot(0, 110, 255);
const QColor kMarkedDot(255, 210, 0);
const QColor kFrame(0, 170, 60);
const QColor kCross(230, 0, 230);
const QColor kHatch(120, 120, 120); // over a pixel that is nearly white, but not white

QString Pixel(TPoint p)
{
    return QStringLiteral("(%1, %2)").arg(p.X).arg(p.Y);
}

bool SamePixel(TPoint a, TPoint b)
{
    return a.X == b.X && a.Y == b.Y;
}

TPixelRect Around(TPoint centre)
{
    return TPixelRect{centre.X - kViewRadius, centre.Y - kViewRadius, centre.X + kViewRadius + 1,
                      centre.Y + kViewRadius + 1};
}

} // namespace

std::pair<TMagnifiedView, TMagnifiedView> ExplanationViews(const TPixelExplainer &explainer,
                                                           const TPixelExplanation &e)
{
    TMagnifiedView target;
    target.Centre = e.Pixel;
    target.Dots = explainer.PointsNear(Around(e.Pixel));
    const QString pixel = Pixel(e.Pixel);
    const std::size_t writes = e.Writers.size();
    if (writes > 0) {
        target.Marked = e.Writers;
        target.Caption = writes == 1 ? QStringLiteral("%1: one point landed in it").arg(pixel)
                                     : QStringLiteral("%1: %2 points landed in it").arg(pixel).arg(writes);
    } else if (e.Hole) {
        for (const TCarriedPoint &c : e.Around)
            target.Marked.push_back(c.From);
        target.Caption = QStringLiteral("%1: a hole, no point in it").arg(pixel);
    } else {
        target.Caption = QStringLiteral("%1: no point landed in it").arg(pixel);
    }

    TMagnifiedView source;
    if (!e.Chain.empty()) {
        source.Centre = e.Chain.front().From;
        source.Caption = QStringLiteral("Where it came from: %1").arg(Pixel(source.Centre));
    } else if (e.TurnedBack.Steps == TCarriedPoint::kRounded && e.TurnedBack.Inside) {
        source.Centre = e.TurnedBack.To;
        source.Cross = true;
        source.CrossX = RoundToDouble(e.TurnedBack.PixelX);
        source.CrossY = RoundToDouble(e.TurnedBack.PixelY);
        source.Caption = QStringLiteral("Turned back: from %1, the cross").arg(Pixel(source.Centre));
    }
    return {target, source};
}

void PaintMagnifiedView(QPainter &painter, const QPoint &topLeft, int cell, const TRaster &picture,
                        const TMagnifiedView &view)
{
    painter.save();
    painter.translate(topLeft);
    const int left = view.Centre.X - kViewRadius;
    const int top = view.Centre.Y - kViewRadius;
    for (int j = 0; j < kViewSide; ++j)
        for (int i = 0; i < kViewSide; ++i) {
            const int x = left + i;
            const int y = top + j;
            QColor colour = kOutside;
            bool nearlyWhite = false;
            if (x >= 0 && x < picture.Width() && y >= 0 && y < picture.Height()) {
                const std::uint8_t *p = picture.ScanLine(y) + 3 * static_cast<std::ptrdiff_t>(x);
                colour = QColor(p[2], p[1], p[0]);
                nearlyWhite = !IsWhitePixel(p) && std::min({p[0], p[1], p[2]}) >= kNearlyWhite;
            }
            painter.fillRect(i * cell, j * cell, cell, cell, colour);
            // Not white, though it looks so: hatched, as the scan sees ink there.
            if (nearlyWhite)
                painter.fillRect(i * cell, j * cell, cell, cell, QBrush(kHatch, Qt::BDiagPattern));
        }
    painter.setPen(QPen(kGrid, 1));
    for (int k = 0; k <= kViewSide; ++k) {
        painter.drawLine(k * cell, 0, k * cell, kViewSide * cell);
        painter.drawLine(0, k * cell, kViewSide * cell, k * cell);
    }

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setClipRect(0, 0, kViewSide * cell + 1, kViewSide * cell + 1);
    // A point at pixel coordinate c lies in the cell of the pixel it rounds
    // to, which spans c - 0.5 to c + 0.5: the cell's centre is the whole number.
    auto place = [&](double x, double y) { return QPointF((x - left + 0.5) * cell, (y - top + 0.5) * cell); };
    // The marked dots last, over the others.
    for (const bool marked : {false, true})
        for (const TCarriedPoint &d : view.Dots) {
            const bool isMarked = std::any_of(view.Marked.begin(), view.Marked.end(),
                                              [&](TPoint m) { return SamePixel(m, d.From); });
            if (isMarked != marked || d.Steps != TCarriedPoint::kRounded)
                continue;
            const double radius = cell * (marked ? 0.26 : 0.17);
            painter.setPen(QPen(marked ? Qt::black : Qt::white, marked ? 1.5 : 1));
            painter.setBrush(marked ? kMarkedDot : kDot);
            painter.drawEllipse(place(RoundToDouble(d.PixelX), RoundToDouble(d.PixelY)), radius, radius);
        }
    if (view.Cross) {
        const QPointF c = place(view.CrossX, view.CrossY);
        const double arm = cell * 0.35;
        painter.setPen(QPen(kCross, 2.5));
        painter.drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
        painter.drawLine(c + QPointF(-arm, arm), c + QPointF(arm, -arm));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kFrame, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawRect(QRectF(kViewRadius * cell, kViewRadius * cell, cell, cell));
    painter.restore();
}

QImage ExplanationPicture(const TPixelExplainer &explainer, const TPixelExplanation &explanation)
{
    const auto [target, source] = ExplanationViews(explainer, explanation);
    constexpr int kMargin = 16;
    constexpr int kCaption = 24;
    constexpr int kGap = 28;
    constexpr int kLegend = 64;
    const int side = kViewSide * kPictureCell;
    const int width = 2 * kMargin + 2 * side + kGap;
    const int height = 2 * kMargin + kCaption + side + kLegend;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);
    const TRaster &picture = explainer.Surface().Bitmap;
    int x = kMargin;
    for (const TMagnifiedView *view : {&target, &source}) {
        if (!view->Caption.isEmpty()) {
            painter.setPen(Qt::black);
            painter.drawText(QRect(x, kMargin, side, kCaption), Qt::AlignLeft | Qt::AlignTop, view->Caption);
            PaintMagnifiedView(painter, QPoint(x, kMargin + kCaption), kPictureCell, picture, *view);
        }
        x += side + kGap;
    }

    // The legend: each mark drawn as in the views, with its words.
    const int y = kMargin + kCaption + side + 12;
    painter.setRenderHint(QPainter::Antialiasing, true);
    auto entry = [&](int at, int line, const QColor &fill, const QColor &pen, double radius,
                     const QString &words) {
        const QPointF c(at + 8, y + line * 20 + 8);
        painter.setPen(QPen(pen, 1.5));
        painter.setBrush(fill);
        painter.drawEllipse(c, radius, radius);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(at + 22, y + line * 20 + 13), words);
    };
    entry(kMargin, 0, kDot, Qt::white, kPictureCell * 0.17,
          QStringLiteral("a rotated point, where it lies exactly"));
    entry(kMargin, 1, kMarkedDot, Qt::black, kPictureCell * 0.26,
          explanation.Hole ? QStringLiteral("the points of the source and those around it")
                           : QStringLiteral("the points that landed in the framed pixel"));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kFrame, 3));
    painter.drawRect(QRectF(kMargin + side + kGap + 2, y + 2, 12, 12));
    painter.setPen(Qt::black);
    painter.drawText(QPointF(kMargin + side + kGap + 22, y + 13),
                     QStringLiteral("the pixel named above the view"));
    painter.fillRect(QRect(kMargin + 2, y + 40 + 2, 12, 12), QBrush(kHatch, Qt::BDiagPattern));
    painter.drawText(QPointF(kMargin + 22, y + 40 + 13),
                     QStringLiteral("nearly white, but not white: the scan rotates it too"));
    if (source.Cross) {
        const QPointF c(kMargin + side + kGap + 8, y + 20 + 8);
        painter.setPen(QPen(kCross, 2.5));
        painter.drawLine(c + QPointF(-6, -6), c + QPointF(6, 6));
        painter.drawLine(c + QPointF(-6, 6), c + QPointF(6, -6));
        painter.setPen(Qt::black);
        painter.drawText(QPointF(kMargin + side + kGap + 22, y + 20 + 13),
                         QStringLiteral("the hole's own point, turned back exactly"));
    }
    painter.end();
    return image;
}

} // namespace rotation::qt
