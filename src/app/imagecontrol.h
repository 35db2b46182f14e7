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

    // The picture as the control shows it.
    const QImage &DisplayCopy() const { return display_.Image(); }

signals:
    // After every Repaint, once the screen shows the picture.
    void Repainted();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TDisplayCopy display_;
};
