#include "app/imagecontrol.h"

#include <QPaintEvent>
#include <QPainter>

TImage::TImage(rotation::TDrawingSurface &surface, QWidget *parent) : QWidget(parent), display_(surface)
{
    // The control paints every pixel itself: no background fill first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImage::Repaint()
{
    const QRegion changed = display_.Sync();
    if (!changed.isEmpty())
        repaint(changed);
    emit Repainted();
}

void TImage::PictureChanged()
{
    // The whole control, as a fill or text changes much of it: one large
    // rectangle paints quicker than the many small ones around what changed.
    if (!display_.Sync().isEmpty())
        update();
}

void TImage::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // On a screen of device pixel ratio 2 every pixel of the picture is a
    // 2 x 2 block: never smoothed, since its holes are what it shows.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QImage &picture = display_.Image();
    const QRect area = picture.rect();
    for (const QRect &r : event->region()) {
        const QRect inside = r & area;
        if (!inside.isEmpty())
            p.drawImage(inside, picture, inside);
    }
    // beyond the picture (a control larger than it): the window colour
    const QRegion outside = event->region() - QRegion(area);
    for (const QRect &o : outside)
        p.fillRect(o, Qt::white);
}
