#include "app/application.h"

#include "app/applicationtitle.h"
#include "core/command.h"

#include <QMessageBox>
#include <QTimer>

#include <cfenv>
#include <stdexcept>

TApplication *Application = nullptr;

TApplication::TApplication(QObject *parent) : QObject(parent)
{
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
    QMessageBox box(QMessageBox::Critical, title_, QString::fromStdString(rotation::ErrorBoxText(error.what())),
                    QMessageBox::Ok, before);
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
