#include "app/form.h"

#include "app/application.h"
#include "app/windowframe.h"

#include <QCloseEvent>

TForm::TForm(QWidget *parent)
    : QWidget(parent, Qt::Window),
      placement_(new TWindowPlacement(this, [this](const QMargins &frame) { return Outer(frame); }))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    outer_ = QRect(left, top, width, height);
    clientSizeSet_ = false;
    placement_->Place();
}

void TForm::SetLeft(int left)
{
    outer_.moveLeft(left);
    placement_->Place();
}

void TForm::SetTop(int top)
{
    outer_.moveTop(top);
    placement_->Place();
}

void TForm::SetClientSize(int width, int height)
{
    clientSize_ = QSize(width, height);
    clientSizeSet_ = true;
    placement_->Place();
}

QRect TForm::Outer(const QMargins &frame)
{
    if (clientSizeSet_)
        outer_.setSize(clientSize_.grownBy(frame));
    return outer_;
}

void TForm::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (Application && Application->MainForm() == this)
        Application->Terminate();
}
