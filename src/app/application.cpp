#include "application.h"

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
    move(left, top);
    SetOuterSize(width, height);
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
    outerSize_ = QSize();
    resize(width, height);
}

void TForm::SetOuterSize(int width, int height)
{
    // The frame is known only once the window is shown: until then the
    // client area takes the whole size, and showEvent trims it.
    outerSize_ = QSize(width, height);
    resize(width, height);
}

void TForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (outerSize_.isValid()) {
        const QSize frame = frameGeometry().size() - size();
        resize(outerSize_ - frame);
        outerSize_ = QSize();
    }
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

void PrepareWindowSystem()
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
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
