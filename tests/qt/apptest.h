// What the widget tests of the program share: the program's windows made by
// its own start sequence for every test, "Draw" clicked as a user clicks it,
// the picture read back, and modal dialogs handled from inside their own
// event loop. The tests run on Qt's offscreen platform, one test class a
// behaviour, each in a file of its own; apptest_main.cpp runs them all.
#pragma once

#include "app/application.h"
#include "app/applicationtitle.h"
#include "app/controlpanel.h"
#include "app/fontdialog.h"
#include "app/graph2d_2005.h"
#include "app/guardedqapplication.h"
#include "app/imagecontrol.h"
#include "qtsurface/rasterimage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

// QTRY_COMPARE, waiting with QTest::qWaitFor: Qt 6.8's QTRY_COMPARE converts
// its timeout's count (a long) to int in the test's own code, which
// -Wconversion warns of, and the build takes warnings for errors.
#define APPTEST_TRY_COMPARE(actual, expected)                          \
    do {                                                               \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }); \
        QCOMPARE(actual, expected);                                    \
    } while (false)

namespace apptest {

// --- the test program ----------------------------------------------------

// The test classes, each made by its factory, in the order registered.
using TFactory = std::function<std::unique_ptr<QObject>()>;
inline std::vector<TFactory> &TestClasses()
{
    static std::vector<TFactory> classes;
    return classes;
}

// What this program does when started as a child with ROTATION_TEST_CHILD
// naming a scenario (for what ends the process, such as "Exit"); its result
// is the child's exit status.
using TChildScenario = int (*)(const QString &scenario);
inline TChildScenario &ChildScenario()
{
    static TChildScenario scenario = nullptr;
    return scenario;
}

// The program's windows, made by its own start sequence; destroyed with
// this object.
class TProgram {
public:
    TProgram() { CreateProgramWindows(); }
    ~TProgram() { DestroyProgramWindows(); }
    TProgram(const TProgram &) = delete;
    TProgram &operator=(const TProgram &) = delete;

private:
    TApplication application_;
};

// A test class whose every test starts with the program's windows shown
// and ends with them gone.
class TProgramTest : public QObject {
    Q_OBJECT

protected slots:
    void init()
    {
        program_ = std::make_unique<TProgram>();
        QVERIFY(QTest::qWaitForWindowExposed(Control_Panel));
    }
    void cleanup() { program_.reset(); }

private:
    std::unique_ptr<TProgram> program_;
};

// --- the program as a user drives it -------------------------------------

inline QImage Picture()
{
    return rotation::qt::RasterToImage(Draw2D->Bitmap);
}

// The picture as the image control paints it (at a device pixel ratio of 1).
inline QImage Shown()
{
    return Draw2D->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// What the window system has on the screen for the image control (at a
// device pixel ratio of 1): what the control painted since it was shown.
inline QImage OnScreen()
{
    const QPoint at = Draw2D->Image1->mapTo(Draw2D, QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(Draw2D->winId(), at.x(), at.y(), Draw2D->Image1->width(), Draw2D->Image1->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

inline void ClickDraw(const QString &entry)
{
    Control_Panel->Edit1->setText(entry);
    QTest::mouseClick(Control_Panel->Button1, Qt::LeftButton);
}

// The picture right before the scan is what a "Draw" leaves where the copy
// falls wholly outside (180 degrees): the cleared picture with the text.
inline QImage TextOnly()
{
    ClickDraw(QStringLiteral("180"));
    return Picture();
}

inline bool IsWhite(QRgb c)
{
    return (c & 0xFFFFFF) == 0xFFFFFF;
}

inline bool IsDarkRed(QRgb c)
{
    return qRed(c) == 200 && qGreen(c) == 0 && qBlue(c) == 0;
}

using Ink = std::set<std::pair<int, int>>;

inline Ink NonWhitePixels(const QImage &img)
{
    Ink ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!IsWhite(img.pixel(x, y)))
                ink.insert({x, y});
    return ink;
}

// Ends a loop that should have ended by itself; gone with the test, so
// that it cannot fire into a later one.
inline std::unique_ptr<QTimer> SafetyNet()
{
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, [] { QCoreApplication::exit(1); });
    timer->start(10000);
    return timer;
}

// What a child started by RunChild did.
struct TChild {
    bool finished = false; // within a minute
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString out; // its standard output

    // It ended by itself within the time, with exit status 0.
    bool EndedWithZero() const { return finished && status == QProcess::NormalExit && code == 0; }
};

// Runs this same test program as a child that performs `scenario` (for
// what ends the process, such as "Exit"): ROTATION_TEST_CHILD names it.
inline TChild RunChild(const QString &scenario)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ROTATION_TEST_CHILD"), scenario);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), {});
    TChild child;
    child.finished = process.waitForFinished(60000);
    child.status = process.exitStatus();
    child.code = process.exitCode();
    child.out = QString::fromUtf8(process.readAllStandardOutput());
    return child;
}

// --- modal dialogs -------------------------------------------------------

// Runs `action`; every dialog of class T that it shows is handed to
// `handle` inside the dialog's own event loop (a zero timer started as the
// dialog shows fires there), and `handle` must close it.
template <class T>
void WhileShown(const std::function<void(T *)> &handle, const std::function<void()> &action)
{
    struct TShowFilter : QObject {
        const std::function<void(T *)> &handle;
        explicit TShowFilter(const std::function<void(T *)> &h) : handle(h) {}
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Show)
                if (auto *dialog = qobject_cast<T *>(o); dialog && dialog->isWindow())
                    QTimer::singleShot(0, dialog, [this, dialog] { handle(dialog); });
            return false;
        }
    } filter(handle);
    qApp->installEventFilter(&filter);
    action();
    qApp->removeEventFilter(&filter);
}

struct ErrorBox {
    int shown = 0;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool modal = false;
    bool panelBlocked = false;
    QWidget *owner = nullptr; // the window the box belongs to
};

// Runs `action`, answering every error box it shows with OK.
inline ErrorBox CatchErrorBoxes(const std::function<void()> &action)
{
    ErrorBox seen;
    WhileShown<QMessageBox>(
        [&](QMessageBox *box) {
            ++seen.shown;
            seen.text = box->text();
            seen.title = box->windowTitle();
            seen.icon = box->icon();
            seen.buttons = box->standardButtons();
            seen.modal = box->isModal() && box->windowModality() == Qt::ApplicationModal;
            seen.panelBlocked = QApplication::activeModalWidget() == box && Control_Panel->isVisible() &&
                                box->windowModality() == Qt::ApplicationModal;
            seen.owner = box->parentWidget();
            box->button(QMessageBox::Ok)->click();
        },
        action);
    return seen;
}

// Opens the font chooser with "Font", lets `interact` work on it (it must
// close it), and returns when the handler has returned.
inline void RunFontDialog(const std::function<void(TFontDialog *)> &interact)
{
    WhileShown<TFontDialog>(interact, [] { QTest::mouseClick(Control_Panel->Button3, Qt::LeftButton); });
}

// A control of the font chooser, by its object name.
template <class T = QComboBox>
T *Control(TFontDialog *d, const char *name)
{
    T *control = d->findChild<T *>(QLatin1String(name));
    if (!control)
        qFatal("the font chooser has no %s", name);
    return control;
}

inline void ChooseText(QComboBox *box, const QString &text)
{
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
}

} // namespace apptest

// Registers a test class of apptest_main.cpp (in its own file, at namespace
// scope).
#define ROTATION_APP_TEST(Class)          \
    static const bool Class##Registered = \
        (apptest::TestClasses().push_back([] { return std::unique_ptr<QObject>(new Class); }), true)

// Registers what a child of the test program does (see ChildScenario).
#define ROTATION_APP_TEST_CHILD(Function) \
    static const bool Function##Registered = (apptest::ChildScenario() = &Function, true)
