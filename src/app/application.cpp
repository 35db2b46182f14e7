#include "app/application.h"

#include "app/windowsystem.h"
#include "core/command.h"
#include "qtsurface/unscaledpixels.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <cfenv>

TApplication *Application = nullptr;

TForm::TForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    outer_ = QRect(left, top, width, height);
    clientSizeSet_ = false;
    Place();
}

void TForm::SetLeft(int left)
{
    outer_.moveLeft(left);
    Place();
}

void TForm::SetTop(int top)
{
    outer_.moveTop(top);
    Place();
}

void TForm::SetOuterSize(int width, int height)
{
    outer_.setSize(QSize(width, height));
    clientSizeSet_ = false;
    Place();
}

void TForm::SetClientSize(int width, int height)
{
    clientSize_ = QSize(width, height);
    clientSizeSet_ = true;
    Place();
}

QMargins TForm::Frame()
{
    // Once shown, Qt knows the frame; before, only the window manager does.
    const QMargins shown = ShownFrame(this);
    if (!shown.isNull())
        return shown;
    if (!frameAsked_) {
        frameAsked_ = true;
        askedFrame_ = FrameBeforeShow(this);
    }
    return askedFrame_;
}

// The client rectangle inside the outer one asked for; Qt places a window
// by its client area (the window manager keeps that where it is and puts
// the frame around it).
void TForm::Place()
{
    const QMargins frame = Frame();
    if (clientSizeSet_)
        outer_.setSize(clientSize_.grownBy(frame));
    setGeometry(outer_.marginsRemoved(frame));
}

bool TForm::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // Where the platform tells no frame before, the frame shows right after
    // the show (offscreen), or when the window manager moves the window.
    if (event->type() == QEvent::Show || event->type() == QEvent::Move || event->type() == QEvent::Resize)
        FrameMayHaveChanged();
    return handled;
}

void TForm::FrameMayHaveChanged()
{
    // Once the real frame is known, the window is placed once more if it
    // was not known beforehand.
    if (placing_ && !placeCheckQueued_) {
        placeCheckQueued_ = true;
        QMetaObject::invokeMethod(this, &TForm::PlaceWithShownFrame, Qt::QueuedConnection);
    }
}

void TForm::PlaceWithShownFrame()
{
    placeCheckQueued_ = false;
    if (!placing_ || !isVisible())
        return;
    const QMargins frame = Frame();
    if (frame.isNull())
        return;
    placing_ = false;
    if (frame != askedFrame_)
        Place();
}

void TForm::closeEvent(QCloseEvent *event)
{
    // Closing the main window ends the program; closing any other window
    // only hides it.
    event->accept();
    if (Application && Application->MainForm() == this)
        Application->Terminate();
}

TApplication::TApplication(QObject *parent) : QObject(parent)
{
    WatchWindowFrames([](QWidget *window) {
        if (auto *form = qobject_cast<TForm *>(window))
            form->FrameMayHaveChanged();
    });
    Application = this;
    title_ = ApplicationTitleFor(QCoreApplication::applicationFilePath());
}

TApplication::~TApplication()
{
    if (Application == this)
        Application = nullptr;
}

void TApplication::FinishCreation(TForm *form)
{
    Guard([form] { form->FormCreate(); });
    if (form->LayoutVisible)
        form->show();
    if (!mainForm_)
        mainForm_ = form;
}

int TApplication::Run()
{
    if (mainForm_ && !mainForm_->isVisible()) {
        mainForm_->setWindowState(StartupShowState);
        mainForm_->show();
    } else if (mainForm_ && StartupShowState != Qt::WindowNoState) {
        mainForm_->setWindowState(StartupShowState);
    }
    // A request to end that came before the loop runs ends it at its first
    // turn (and leaves Qt's loops ready to run again).
    if (terminated_)
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QApplication::exec();
    return 0;
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::Terminate()
{
    terminated_ = true;
    QCoreApplication::exit(0);
}

void TApplication::HandleException(const std::exception &error)
{
    // The floating-point flags are clean again before anything is shown.
    std::feclearexcept(FE_ALL_EXCEPT);
    // The box belongs to the window that was active (the panel, when "Draw"
    // was clicked there): a window manager gives the focus back to that one
    // when the box closes and leaves the stacking order as it was, where
    // with the main window as owner it raised and activated that. Where
    // nothing gives the focus back, the window is activated again here.
    QPointer<QWidget> before = QApplication::activeWindow();
    if (!before || !before->isVisible())
        before = mainForm_;
    QMessageBox box(QMessageBox::Critical, title_, ErrorBoxText(QString::fromUtf8(error.what())), QMessageBox::Ok,
                    before);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    if (before && before->isVisible())
        before->activateWindow();
}

void TApplication::Guard(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        HandleException(e);
    } catch (...) {
        HandleException(std::runtime_error(""));
    }
}

QString ErrorBoxText(const QString &message)
{
    return QString::fromStdString(rotation::ErrorBoxText(message.toStdString()));
}

QString ApplicationTitleFor(const QString &programPath)
{
    QString name = QFileInfo(programPath).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

void PrepareWindowSystem()
{
    rotation::qt::UseUnscaledPixels();
    qputenv("QT_XCB_NO_MITSHM", "1");
}

TGuardedQApplication::TGuardedQApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TGuardedQApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        if (Application)
            Application->HandleException(e);
    } catch (...) {
        if (Application)
            Application->HandleException(std::runtime_error(""));
    }
    return false;
}
