// The font chooser's sample: the sample text in the chosen font and colour,
// always whole. At a size that fits the box it is shown as chosen; a larger
// one is shown as large as fits, never cut off.
#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>

class TFontSample : public QFrame {
    Q_OBJECT
public:
    explicit TFontSample(QWidget *parent = nullptr);

    // The font at its chosen pixel size, and the colour.
    void SetSample(const QFont &font, const QColor &colour);

    static QString Text() { return QStringLiteral("AaBbYyZz"); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect Room() const;
    // The pixel size the sample is drawn at: the font's own where the text
    // fits the box, else the largest that fits.
    int ShownPixelSize() const;

    QFont font_;
    QColor colour_;
};
