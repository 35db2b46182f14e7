#include "qtsurface/canvastext.h"
#include "qtsurface/fontmapping.h"
#include "qtsurface/rasterimage.h"

#include "core/surface.h"

#include <QFontMetricsF>
#include <QPainter>

namespace rotation::qt {

QRect CanvasTextOut(TDrawingSurface &surface, int X, int Y, const QString &text)
{
    const TResolvedFont font = ResolveFont(surface.Canvas.Font);
    QImage picture = WrapRaster(surface.Bitmap);
    if (picture.isNull())
        return QRect();

    QPainter p(&picture);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(font.Font);
    const QFontMetricsF metrics(font.Font, &picture);
    const QRect cells(X, Y, qRound(metrics.horizontalAdvance(text)), font.CellHeight());
    p.fillRect(cells, ToQColor(surface.Canvas.BrushColor));
    p.setPen(ToQColor(surface.Canvas.Font.Color));
    p.drawText(QPointF(X, Y + font.Ascent), text);
    p.end();

    // Glyphs may reach beyond their cells (overhangs, accents above the
    // ascent); text is drawn twice a command, so the whole picture is marked.
    surface.MarkAllDirty();
    return cells;
}

} // namespace rotation::qt
