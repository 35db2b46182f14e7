#include "app/graph2d_2005.h"

#include "app/application.h"
#include "app/drawrecord.h"
#include "app/explainwindow.h"
#include "app/imagecontrol.h"
#include "app/scanwindow.h"
#include "core/command.h"
#include "qtsurface/canvastext.h"

#include <QEvent>
#include <QFrame>
#include <QWindowStateChangeEvent>

TDraw2D *Draw2D = nullptr;

class TDraw2D::THost final : public rotation::TCommandHost {
public:
    explicit THost(TDraw2D &window) : w_(window) {}

    void TextOut(int X, int Y, const std::string &text) override
    {
        // shown at the drain that follows the text
        rotation::qt::CanvasTextOut(w_, X, Y, QString::fromStdString(text));
    }
    void ProcessMessages() override
    {
        // The text marks the whole picture as written: it is compared with
        // the control's copy once, here, rather than after each line.
        w_.Image1->PictureChanged();
        Application->ProcessMessages();
    }
    void RowFinished(int row) override
    {
        w_.Image1->Repaint();
        w_.pacer_.RowShown(row);
        if (w_.scan_)
            w_.scan_->RowShown(row);
    }
    void AngleRead(const rotation::TRotationAngle &angle) override { w_.record_->AngleRead(angle); }
    void ScanStarting(const rotation::TMatrix3 &M) override
    {
        w_.record_->ScanStarting(w_.Bitmap, M);
        w_.pacer_.ScanStarting(w_.ImageHeight());
        if (w_.scan_)
            w_.scan_->ScanStarting(M);
    }

private:
    TDraw2D &w_;
};

TDraw2D::TDraw2D() : pacer_([] { return Application && Application->Terminated(); })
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

    // A click on the picture explains the pixel, in a window of its own.
    record_ = new TDrawRecord(this);
    connect(Image1, &TImage::PixelClicked, this, &TDraw2D::ExplainPixel);
}

void TDraw2D::ExplainPixel(int x, int y)
{
    if (!explain_) {
        explain_ = new TExplainWindow(*this, *Image1, *record_, this);
        FollowScan();
    }
    explain_->Explain(x, y);
}

void TDraw2D::OpenScanWindow()
{
    if (!scan_) {
        scan_ = new TScanWindow(*this);
        pacer_.LetThroughWindow(scan_);
        connect(scan_, &TScanWindow::RowChanged, this, &TDraw2D::FollowScan);
    }
    scan_->Place();
}

void TDraw2D::FollowScan()
{
    // The explain window explains the row shown: while a scan is paused,
    // and after it, the replay as of that row. The whole scan shown is the
    // picture as it stands, explained (and coloured) as ever.
    if (!explain_ || !scan_)
        return;
    const rotation::TScanRows *rows = scan_->Rows();
    const bool aRow = rows && (scan_->Scanning() ? scan_->Paused() : scan_->ShownRow() < rows->RowCount());
    explain_->FollowRows(aRow ? rows : nullptr);
}

void TDraw2D::SetDrawingSize(int W, int H)
{
    Panel1->resize(W, H);
    rotation::TDrawingSurface::SetDrawingSize(W, H);
    Image1->resize(ImageWidth(), ImageHeight());
    Image1->PictureChanged();
    show();
}

rotation::TCommandHost &TDraw2D::CommandHost()
{
    return *host_;
}

void TDraw2D::PictureInvalidated()
{
    Image1->PictureChanged();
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
        for (const QPointer<QWidget> &w : hiddenWithMe_) {
            if (!w)
                continue;
            // A window of this one's own (the explain window) was minimized
            // along with it by the window manager (openbox does so with
            // every transient window), and Qt would show it minimized again:
            // openbox would then minimize its owner, this window, with it,
            // and hide it once more, for good.
            if (w->parentWidget() == this)
                w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            w->show();
        }
        hiddenWithMe_.clear();
    }
}

TDraw2D::~TDraw2D()
{
    SetPictureListener(nullptr);
    if (Draw2D == this)
        Draw2D = nullptr;
}
