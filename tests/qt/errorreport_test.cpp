// The error report: the box's text, title, icon and owner, an error in a
// creation handler, and the program ready again after any error. (The
// text's rule, ErrorBoxText, is the core's, and tested there.)
#include "apptest.h"

#include <cfenv>

using namespace apptest;

namespace {

// A window whose creation handler fails half-way.
class TFailingForm : public TForm {
public:
    int Step = 0;

protected:
    void FormCreate() override
    {
        Step = 1;
        throw rotation::EMathError(rotation::MathFault::Overflow);
    }
};

} // namespace

class ErrorReportTest : public TProgramTest {
    Q_OBJECT

private slots:
    void errorInACreationHandlerIsReportedAndTheWindowStillShown();
    void overflowingAngleIsReportedAndThePictureKept();
    void infiniteAngleIsReportedAfterTheText();
    void errorsLeaveTheProgramReady_data();
    void errorsLeaveTheProgramReady();
};

void ErrorReportTest::errorInACreationHandlerIsReportedAndTheWindowStillShown()
{
    TFailingForm *form = nullptr;
    const ErrorBox box = CatchErrorBoxes([&] { Application->CreateForm(form); });
    QVERIFY(form);
    std::unique_ptr<TFailingForm> owned(form);
    QCOMPARE(box.shown, 1);
    QCOMPARE(box.text, QStringLiteral("Floating point overflow."));
    QCOMPARE(form->Step, 1);
    QVERIFY(form->isVisible());
    QCOMPARE(Application->MainForm(), static_cast<QWidget *>(Draw2D));
}

void ErrorReportTest::overflowingAngleIsReportedAndThePictureKept()
{
    APPTEST_TRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(Control_Panel));
    ClickDraw(QStringLiteral("60"));
    const QImage earlier = Picture();
    QSignalSpy repaints(Draw2D->Image1, &TImage::Repainted);
    const ErrorBox box = CatchErrorBoxes([] { ClickDraw(QStringLiteral("1e400")); });
    QCOMPARE(box.shown, 1);
    QCOMPARE(box.text, QStringLiteral("Floating point overflow."));
    QCOMPARE(box.title, ApplicationTitleFor(QCoreApplication::applicationFilePath()));
    QCOMPARE(box.title, QStringLiteral("app_tests"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(box.modal);
    QVERIFY(box.panelBlocked);
    // the box belongs to the panel, active before it, and the panel is
    // active again after it
    QCOMPARE(box.owner, static_cast<QWidget *>(Control_Panel));
    APPTEST_TRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(Control_Panel));
    QCOMPARE(Picture(), earlier);
    QCOMPARE(repaints.count(), 0);
    QCOMPARE(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0);

    // and the program goes on
    ClickDraw(QStringLiteral("60"));
    QCOMPARE(Picture(), earlier);
}

void ErrorReportTest::infiniteAngleIsReportedAfterTheText()
{
    const QImage textOnly = TextOnly();
    ClickDraw(QStringLiteral("60"));
    QSignalSpy repaints(Draw2D->Image1, &TImage::Repainted);
    const ErrorBox box = CatchErrorBoxes([] { ClickDraw(QStringLiteral("1e6000")); });
    QCOMPARE(box.shown, 1);
    QCOMPARE(box.text, QStringLiteral("Invalid floating point operation."));
    QCOMPARE(Picture(), textOnly);
    QCOMPARE(repaints.count(), 0);
}

void ErrorReportTest::errorsLeaveTheProgramReady_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("overflow") << "1e400" << "Floating point overflow.";
    QTest::newRow("invalid operation") << "1e6000" << "Invalid floating point operation.";
    QTest::newRow("division by zero") << "window" << "Floating point division by zero.";
    QTest::newRow("scan line") << "row" << "Scan line index out of range.";
    // clang-format on
}

// After any error the floating-point state is clean, the next "Draw" gives
// the normal picture, and the windows respond.
void ErrorReportTest::errorsLeaveTheProgramReady()
{
    QFETCH(QString, cause);
    QFETCH(QString, text);
    ClickDraw(QStringLiteral("60"));
    const QImage normal = Picture();

    const ErrorBox box = CatchErrorBoxes([&] {
        if (cause == QLatin1String("window"))
            Application->Guard([] { Draw2D->SetWorldWindow(1.0, 1.0, 0.0, 1.0); });
        else if (cause == QLatin1String("row"))
            Application->Guard([] { Draw2D->PutPixelRGB(rotation::TPoint{0, -1}, 1, 2, 3); });
        else
            ClickDraw(cause);
    });
    QCOMPARE(box.shown, 1);
    QCOMPARE(box.text, text);
    QCOMPARE(std::fetestexcept(FE_ALL_EXCEPT & ~FE_INEXACT), 0);
    QCOMPARE(std::fegetround(), FE_TONEAREST);

    Control_Panel->Edit1->clear();
    QTest::keyClicks(Control_Panel->Edit1, QStringLiteral("60"));
    QCOMPARE(Control_Panel->Edit1->text(), QStringLiteral("60"));
    QTest::mouseClick(Control_Panel->Button1, Qt::LeftButton);
    QCOMPARE(Picture(), normal);
}

ROTATION_APP_TEST(ErrorReportTest);

#include "errorreport_test.moc"
