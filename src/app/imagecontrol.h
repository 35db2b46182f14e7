// The image control of the drawing window: shows the picture 1:1.
#pragma once

#include "app/displaycopy.h"

#include <QWidget>

class TImage : public QWidget {
    Q_OBJECT
public:
    TImage(rotation::TDrawingSurface &surface, QWidget *parent);

    // Repaints the control now, with the current content of the picture,
    // without taking any message from the queue.
    void Repaint();

    // The picture changed (a fill, text): the control's copy of it is
    // brought up to date, and the control is painted anew at the next pass
    // of the event loop.
    void PictureChanged();

    // Shows `picture` (of the picture's size) in place of the picture, on the
    // screen only, until PictureChanged (every "Draw" starts with it) or
    // Restore: the explain window's colouring by generation.
    void ShowInstead(const QImage &picture);
    void Restore();
    bool ShowsInstead() const { return !instead_.isNull(); }

signals:
    // After every Repaint, once the screen shows the picture.
    void Repainted();
    // A press of the left button on pixel (x, y) of the picture.
    void PixelClicked(int x, int y);

protected:
    // Paints the copy of the picture as it was last brought up to date.
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    TDisplayCopy display_;
    QImage instead_;
};
