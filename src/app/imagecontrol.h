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

signals:
    // After every Repaint, once the screen shows the picture.
    void Repainted();

protected:
    // Paints the copy of the picture as it was last brought up to date.
    void paintEvent(QPaintEvent *event) override;

private:
    TDisplayCopy display_;
};
