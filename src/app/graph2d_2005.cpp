#include "graph2d_2005.h"

#include "canvastext.h"

#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QPaintEvent>
#include <QWindowStateChangeEvent>

TDraw2D *Draw2D = nullptr;

TImage::TImage(rotation::TDrawingSurface &surface, QWidget *parent) : QWidget(parent), surface_(surface)
{
    // The control paints every pixel itself: no background fill first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect TImage::SyncDisplay()
{
    const rotation::TRaster &raster = surface_.Bitmap;
    if (display_.width() != raster.Width() || display_.height() != raster.Height()) {
        display_ = QImage(raster.Width(), raster.Height(), QImage::Format_RGB32);
        surface_.MarkAllDirty();
    }
    const rotation::TPixelRect d = surface_.TakeDirtyRect();
    if (d.IsEmpty() || display_.isNull())
        return QRect();
    for (int y = d.Top; y < d.Bottom; ++y) {
        const std::uint8_t *src = raster.ScanLine(y) + 3 * d.Left;
        QRgb *dst = reinterpret_cast<QRgb *>(display_.scanLine(y)) + d.Left;
        for (int x = d.Left; x < d.Right; ++x, src += 3)
            *dst++ = qRgb(src[2], src[1], src[0]);
    }
    return QRect(d.Left, d.Top, d.Right - d.Left, d.Bottom - d.Top);
}

void TImage::Repaint()
{
    ++RepaintCount;
    const QRect changed = SyncDisplay();
    if (!changed.isEmpty())
        repaint(changed);
    emit Repainted();
}

void TImage::paintEvent(QPaintEvent *event)
{
    SyncDisplay();
    QPainter p(this);
    const QRect r = event->rect();
    p.drawImage(r, display_, r);
    // beyond the picture (a control larger than it): the window colour
    const QRegion outside = QRegion(r) - QRegion(display_.rect());
    for (const QRect &o : outside)
        p.fillRect(o, Qt::white);
}

class TDraw2D::THost final : public rotation::TCommandHost {
public:
    explicit THost(TDraw2D &window) : w_(window) {}

    void TextOut(int X, int Y, const std::string &text) override
    {
        rotation::qt::CanvasTextOut(w_, X, Y, QString::fromStdString(text));
        // the canvas invalidates the control: the next drain repaints it
        w_.Image1->update();
    }
    void ProcessMessages() override { Application->ProcessMessages(); }
    void RowFinished(int) override { w_.Image1->Repaint(); }

private:
    TDraw2D &w_;
};

TDraw2D::TDraw2D()
{
    // The stored layout.
    setObjectName(QStringLiteral("Draw2D"));
    setWindowTitle(QStringLiteral("2D - Curves"));
    SetBounds(263, 107, 508, 527);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(10);
    setFont(font);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setGeometry(0, 0, 500, 500);
    Image1 = new TImage(*this, Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 500, 500);

    host_ = std::make_unique<THost>(*this);
    SetPictureListener(this);
}

void TDraw2D::SetDrawingSize(int W, int H)
{
    Panel1->resize(W, H);
    rotation::TDrawingSurface::SetDrawingSize(W, H);
    Image1->resize(ImageWidth(), ImageHeight());
    show();
}

rotation::TCommandHost &TDraw2D::CommandHost()
{
    return *host_;
}

void TDraw2D::PictureInvalidated()
{
    Image1->update();
}

void TDraw2D::changeEvent(QEvent *event)
{
    TForm::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !Application || Application->MainForm() != this)
        return;
    // The main window takes the whole program with it when minimized, and
    // brings it back when restored.
    if (windowState() & Qt::WindowMinimized) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible() && qobject_cast<TForm *>(w)) {
                hiddenWithMe_.append(w);
                w->hide();
            }
    } else {
        for (const QPointer<QWidget> &w : hiddenWithMe_)
            if (w)
                w->show();
        hiddenWithMe_.clear();
    }
}

TDraw2D::~TDraw2D()
{
    SetPictureListener(nullptr);
    if (Draw2D == this)
        Draw2D = nullptr;
}
