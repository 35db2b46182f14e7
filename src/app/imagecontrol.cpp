#include "app/imagecontrol.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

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
    if (!display_.Sync().isEmpty()) {
        instead_ = QImage();
        update();
    }
}

void TImage::ShowInstead(const QImage &picture)
{
    instead_ = picture;
    update();
}

void TImage::Restore()
{
    if (instead_.isNull())
        return;
    instead_ = QImage();
    update();
}

void TImage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Qt's pixels are the picture's: one a pixel, whatever the screen's scale.
    const int x = static_cast<int>(std::floor(event->position().x()));
    const int y = static_cast<int>(std::floor(event->position().y()));
    if (display_.Image().rect().contains(x, y))
        emit PixelClicked(x, y);
}

void TImage::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // On a screen of device pixel ratio 2 every pixel of the picture is a
    // 2 x 2 block: never smoothed, since its holes are what it shows.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QImage &picture = instead_.isNull() ? display_.Image() : instead_;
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
