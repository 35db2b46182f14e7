#include "app/fontsample.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Room left free inside the frame on every side.
constexpr int kMargin = 2;

// Everything the text paints, relative to its origin on the baseline: the
// glyphs' ink (with the overhang of italics), the line of advances and the
// underline below it.
QRectF Extent(const QFont &font)
{
    const QFontMetricsF m(font);
    const QString text = TFontSample::Text();
    const qreal advance = m.horizontalAdvance(text);
    QRectF r = m.boundingRect(text);
    r |= QRectF(0, -m.ascent(), advance, m.ascent() + m.descent());
    r |= QRectF(0, 0, advance, m.underlinePos() + m.lineWidth());
    return r;
}

} // namespace

TFontSample::TFontSample(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
}

void TFontSample::SetSample(const QFont &font, const QColor &colour)
{
    font_ = font;
    colour_ = colour;
    update();
}

QRect TFontSample::Room() const
{
    return contentsRect().marginsRemoved(QMargins(kMargin, kMargin, kMargin, kMargin));
}

int TFontSample::ShownPixelSize() const
{
    const QSizeF room = Room().size();
    int pixels = std::max(1, font_.pixelSize());
    // The extent grows nearly in proportion to the size (hinting and
    // rounding aside): scale once, then step down while it does not fit.
    QFont f = font_;
    for (;;) {
        f.setPixelSize(pixels);
        const QRectF need = Extent(f);
        const qreal factor = std::min(room.width() / need.width(), room.height() / need.height());
        if (factor >= 1 || pixels == 1)
            return pixels;
        pixels = std::max(1, std::min(pixels - 1, static_cast<int>(std::floor(pixels * factor))));
    }
}

void TFontSample::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QFont f = font_;
    f.setPixelSize(ShownPixelSize());
    const QRect room = Room();
    QPainter p(this);
    p.setClipRect(contentsRect());
    p.setFont(f);
    p.setPen(colour_);
    // the text's extent centred in the room
    p.drawText(QRectF(room).center() - Extent(f).center(), Text());
}
