#include "application.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QWindow>

#include <cfenv>

TApplication *Application = nullptr;

TForm::TForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void TForm::SetLeft(int left)
{
    move(left, frameGeometry().top());
}

void TForm::SetTop(int top)
{
    move(frameGeometry().left(), top);
}

void TForm::SetClientSize(int width, int height)
{
    resize(width, height);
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
    if (terminated_)
        return 0;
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
    ++ErrorReports;
    QMessageBox box(QMessageBox::Critical, title_, ErrorBoxText(QString::fromUtf8(error.what())),
                    QMessageBox::Ok, mainForm_);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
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
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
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
