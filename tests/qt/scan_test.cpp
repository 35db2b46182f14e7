// The "Scan" window: the picture after any row (against the renderer
// stopped after that row), stepped back and on from the keyboard, a pause in
// a paced scan and what it lets through, "Stop", "Exit" during a pause, a
// pause across "Font", and no such window unless asked for.
#include "app/commandline.h"
#include "app/drawrecord.h"
#include "app/explainwindow.h"
#include "app/scanwindow.h"
#include "apptest.h"
#include "pacedscan.h"
#include "render/renderer.h"

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>

#include <cstdio>
#include <functional>
#include <memory>

using namespace apptest;

namespace {

// The picture after `rows` rows of "Draw" at the angle, as rotation-render
// --rows makes it.
QImage RenderedAfter(const char *angle, int rows, rotation::TScanMethod method = rotation::TScanMethod::Forward)
{
    rotation::render::TRenderOptions options;
    options.Angle = angle;
    options.Method = method;
    options.Rows = rows;
    options.WantBefore = false;
    rotation::render::TRenderer renderer(options);
    if (!renderer.Run())
        qFatal("the renderer failed: %s", renderer.Error.c_str());
    return rotation::qt::RasterToImage(renderer.Surface.Bitmap).convertToFormat(QImage::Format_RGB32);
}

// A click as the window system delivers it: to the control panel's window,
// at the middle of the control (held during a paced wait).
void ClickThroughTheWindow(QWidget *control)
{
    QTest::mouseClick(Control_Panel->windowHandle(), Qt::LeftButton, {},
                      control->mapTo(Control_Panel, control->rect().center()));
}

TScanWindow *Scan()
{
    return Draw2D->ScanWindow();
}

} // namespace

class ScanTest : public TProgramTest {
    Q_OBJECT

private slots:
    void onlyWhenAskedFor_data();
    void onlyWhenAskedFor();
    void theKeysStepOverTheRowsOfTheLastDraw();
    void everyMethodStepsOverItsRows();
    void aPauseHoldsTheScanAndGoesOverItsRows();
    void stopEndsTheDrawAfterItsRowAndDropsTheQueue();
    void stoppedWords_data();
    void stoppedWords();
    void closingTheDrawingWindowDuringAPause();
    void aPauseAcrossFont();
    void exitDuringAPauseEndsTheProgram();
    void staysBelowTheDrawingWindowAsItIsFramed();
    void aDrawThatFailsBeforeItsScanIsSaid();
};

void ScanTest::onlyWhenAskedFor_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<bool>("step");
    QTest::newRow("nothing") << QStringList{} << QString() << false;
    QTest::newRow("--step") << QStringList{"--step"} << QString() << true;
    QTest::newRow("--pace") << QStringList{"--pace", "3"} << QString() << true;
    QTest::newRow("the pace's variable alone") << QStringList{} << QStringLiteral("3") << false;
}

// Only --step or --pace opens the window: the program's own start has none,
// and its "Draw" runs as ever.
void ScanTest::onlyWhenAskedFor()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, variable);
    QFETCH(bool, step);
    TEnvironment env;
    if (!variable.isEmpty())
        env.insert("ROTATION_PACE", variable.toLatin1());
    QByteArrayList bytes{"rotation"};
    for (const QString &a : arguments)
        bytes << a.toLatin1();
    QCOMPARE(ParseRotationCommandLine(bytes, env).Step, step);
    QVERIFY(!Scan());
}

// After a "Draw", every row of it can be shown again from the keyboard: the
// picture shown is the renderer's after that row, the picture itself keeps
// the finished bytes, and a row back and on gives the same bytes.
void ScanTest::theKeysStepOverTheRowsOfTheLastDraw()
{
    Draw2D->OpenScanWindow();
    QVERIFY(Scan() && Scan()->isVisible());
    QVERIFY(!Scan()->Slider->isEnabled());
    ClickDraw(QStringLiteral("-10"));
    const QImage finished = Picture();
    QCOMPARE(Scan()->ShownRow(), 500);
    QCOMPARE(Shown(), finished);
    QVERIFY(Scan()->Status->text().startsWith(QLatin1String("row 500 of 500: ")));
    QVERIFY(!Scan()->PauseButton->isEnabled());

    struct Step {
        Qt::Key key;
        int row;
    };
    Scan()->Slider->setValue(326);
    QCOMPARE(Scan()->ShownRow(), 326);
    const QImage at326 = Shown();
    QCOMPARE(at326, RenderedAfter("-10", 326));
    for (const Step s : {Step{Qt::Key_Left, 325}, Step{Qt::Key_Right, 326}, Step{Qt::Key_PageUp, 316},
                         Step{Qt::Key_PageDown, 326}, Step{Qt::Key_Home, 0}, Step{Qt::Key_End, 500}}) {
        QTest::keyClick(Scan(), s.key);
        QCOMPARE(Scan()->ShownRow(), s.row);
    }
    QCOMPARE(Shown(), finished);
    QTest::keyClick(Scan(), Qt::Key_Home);
    QCOMPARE(Shown(), RenderedAfter("-10", 0));
    QTest::keyClick(Scan(), Qt::Key_End);
    for (int i = 0; i < 174; ++i)
        QTest::keyClick(Scan(), Qt::Key_Left);
    QCOMPARE(Shown(), at326);
    QCOMPARE(Scan()->Status->text(), QString::fromStdString(rotation::ScanRowStatus(*Scan()->Rows())));
    QCOMPARE(Picture(), finished); // the picture itself is untouched
    // The explain window explains the row shown: no write from a row not
    // yet done.
    Draw2D->Image1->PixelClicked(204, 354);
    QVERIFY(Draw2D->ExplainWindow());
    QVERIFY2(Draw2D->ExplainWindow()->Words->toPlainText().contains(QLatin1String("(195, 325)")),
             qPrintable(Draw2D->ExplainWindow()->Words->toPlainText()));
    QTest::keyClick(Scan(), Qt::Key_Left);
    QVERIFY2(!Draw2D->ExplainWindow()->Words->toPlainText().contains(QLatin1String("(195, 325)")),
             qPrintable(Draw2D->ExplainWindow()->Words->toPlainText()));
    // Closing the explain window leaves the row shown.
    const QImage at325 = Shown();
    Draw2D->ExplainWindow()->close();
    QCOMPARE(Shown(), at325);
}

// Under --method too: the rows of each method are those its scan shows.
void ScanTest::everyMethodStepsOverItsRows()
{
    Draw2D->OpenScanWindow();
    for (const rotation::TMethod &method : rotation::Methods()) {
        Draw2D->ScanMethod = method.Id;
        ClickDraw(QStringLiteral("-10"));
        QCOMPARE(Picture(), RenderedAfter("-10", 500, method.Id));
        Scan()->ShowRow(340);
        QVERIFY2(Shown() == RenderedAfter("-10", 340, method.Id), method.Name);
        QTest::keyClick(Scan(), Qt::Key_Left);
        QVERIFY2(Shown() == RenderedAfter("-10", 339, method.Id), method.Name);
    }
}

// Paused during a paced scan, the scan waits after its row; the rows done
// can be gone over, a row on from the last lets the scan do one more, and
// "Resume" lets it finish, with the picture the scan gives unpaused.
void ScanTest::aPauseHoldsTheScanAndGoesOverItsRows()
{
    Draw2D->OpenScanWindow();
    FakeClock *clock = UseFakeClock(5);
    QStringList seen;
    clock->during = [&](int wait) {
        if (wait != 340)
            return;
        QTest::keyClick(Scan(), Qt::Key_Space); // pause
        QTimer::singleShot(0, [&] {
            seen << QString::number(Scan()->ShownRow()) << Scan()->PauseButton->text();
            QTest::keyClick(Scan(), Qt::Key_Left);
            seen << QString::number(Scan()->ShownRow());
            seen << (Shown() == RenderedAfter("-10", Scan()->ShownRow()) ? "same" : "differs");
            QTest::keyClick(Scan(), Qt::Key_Right);
            QTest::keyClick(Scan(), Qt::Key_Right); // the scan does one row more
            QTimer::singleShot(0, [&] {
                seen << QString::number(Scan()->ShownRow())
                     << (Shown() == RenderedAfter("-10", Scan()->ShownRow()) ? "same" : "differs");
                QTest::mouseClick(Scan()->PauseButton, Qt::LeftButton); // resume
            });
        });
    };
    const std::unique_ptr<QTimer> net = SafetyNet();
    ClickDraw(QStringLiteral("-10"));
    QCOMPARE(seen, (QStringList{"339", "Resume", "338", "same", "340", "same"}));
    QCOMPARE(Scan()->ShownRow(), 500);
    QCOMPARE(Picture(), RenderedAfter("-10", 500));
}

// "Stop" ends the "Draw" after its row: the picture of that row stays, and
// the "Draw" clicked meanwhile (held) is dropped.
void ScanTest::stopEndsTheDrawAfterItsRowAndDropsTheQueue()
{
    Draw2D->OpenScanWindow();
    FakeClock *clock = UseFakeClock(5);
    clock->during = [&](int wait) {
        if (wait == 100)
            ClickThroughTheWindow(Control_Panel->Button1); // held: queued behind
        if (wait == 150) {
            ClickThroughTheWindow(Control_Panel->Button1);
            QTest::keyClick(Control_Panel->windowHandle(), Qt::Key_A);
        }
        if (wait == 300)
            QTest::keyClick(Scan(), Qt::Key_Escape);
    };
    ClickDraw(QStringLiteral("-10"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The held "Draw" would have drawn the whole scan again.
    QCOMPARE(Scan()->RowsDone(), 300);
    QCOMPARE(Picture(), RenderedAfter("-10", 300));
    // The status says what went with the "Draw"s held behind it.
    QVERIFY2(Scan()->Status->text().endsWith(
                 QLatin1String("(stopped after row 300: 2 clicks and 1 key press held behind it were dropped)")),
             qPrintable(Scan()->Status->text()));
    // Its rows can be gone over all the same.
    QTest::keyClick(Scan(), Qt::Key_Left);
    QCOMPARE(Shown(), RenderedAfter("-10", 299));
}

void ScanTest::stoppedWords_data()
{
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("keys");
    QTest::addColumn<QString>("words");
    QTest::newRow("none") << 0 << 0 << "stopped after row 212: nothing was held behind it";
    QTest::newRow("a click") << 1 << 0 << "stopped after row 212: 1 click held behind it was dropped";
    QTest::newRow("clicks") << 2 << 0 << "stopped after row 212: 2 clicks held behind it were dropped";
    QTest::newRow("a key") << 0 << 1 << "stopped after row 212: 1 key press held behind it was dropped";
    QTest::newRow("both") << 1 << 3
                          << "stopped after row 212: 1 click and 3 key presses held behind it were dropped";
}

void ScanTest::stoppedWords()
{
    QFETCH(int, clicks);
    QFETCH(int, keys);
    QFETCH(QString, words);
    QCOMPARE(StoppedWords(212, static_cast<std::size_t>(clicks), static_cast<std::size_t>(keys)), words);
}

// Closing the drawing window during a pause ends the pause and the program:
// the rest of the scan runs without a wait.
void ScanTest::closingTheDrawingWindowDuringAPause()
{
    Draw2D->OpenScanWindow();
    FakeClock *clock = UseFakeClock(5);
    clock->during = [](int wait) {
        if (wait != 50)
            return;
        QTest::keyClick(Scan(), Qt::Key_Space);
        QTimer::singleShot(0, [] { Draw2D->windowHandle()->close(); });
    };
    const std::unique_ptr<QTimer> net = SafetyNet();
    ClickDraw(QStringLiteral("60"));
    QCOMPARE(clock->deadlines.size(), 50u);
    QVERIFY(Application->Terminated());
    QVERIFY(!Draw2D->isVisible());
}

// Paused at a row after a "Draw", the font chooser comes and goes: the row
// and its picture stay.
void ScanTest::aPauseAcrossFont()
{
    Draw2D->OpenScanWindow();
    ClickDraw(QStringLiteral("-10"));
    Scan()->ShowRow(326);
    const QImage at326 = Shown();
    RunFontDialog([](TFontDialog *d) { QTest::keyClick(d, Qt::Key_Escape); });
    QCOMPARE(Scan()->ShownRow(), 326);
    QCOMPARE(Shown(), at326);
    QTest::keyClick(Scan(), Qt::Key_Right);
    QTest::keyClick(Scan(), Qt::Key_Left);
    QCOMPARE(Shown(), at326);
}

// The window is placed at the start, before a window manager that names no
// frame (twm) has framed the drawing window and Qt has moved its client
// down by the title bar: it follows, and stays clear of the picture, until
// it is moved by hand.
void ScanTest::staysBelowTheDrawingWindowAsItIsFramed()
{
    Draw2D->OpenScanWindow();
    QCoreApplication::processEvents();
    const QPoint was = Scan()->pos();
    Draw2D->move(Draw2D->pos() + QPoint(0, 29));
    QCoreApplication::processEvents();
    QVERIFY2(Scan()->frameGeometry().top() > Draw2D->frameGeometry().bottom(),
             qPrintable(QStringLiteral("the \"Scan\" window at %1, the drawing window's foot at %2")
                            .arg(Scan()->frameGeometry().top())
                            .arg(Draw2D->frameGeometry().bottom())));
    QCOMPARE(Scan()->pos(), was + QPoint(0, 29));
    // Moved by hand, it stays where it was put.
    Scan()->move(Scan()->pos() + QPoint(40, 0));
    QCoreApplication::processEvents();
    const QPoint put = Scan()->pos();
    Draw2D->move(Draw2D->pos() - QPoint(0, 29));
    QCoreApplication::processEvents();
    QCOMPARE(Scan()->pos(), put);
}

// A wrong angle after a "Draw": the picture is no longer that scan's, so no
// row of it is shown, and the status says why (not "No "Draw" yet").
void ScanTest::aDrawThatFailsBeforeItsScanIsSaid()
{
    Draw2D->OpenScanWindow();
    ClickDraw(QStringLiteral("-10"));
    Scan()->ShowRow(200);
    WhileShown<QMessageBox>([](QMessageBox *box) { box->accept(); }, [] { ClickDraw(QStringLiteral("1e999")); });
    QVERIFY(!Scan()->Rows());
    QVERIFY(!Scan()->Slider->isEnabled());
    QCOMPARE(Scan()->Status->text(),
             QStringLiteral("The last \u201cDraw\u201d ended before its scan: no rows to go over"));
    // The next one has its rows again.
    ClickDraw(QStringLiteral("60"));
    QVERIFY(Scan()->Status->text().startsWith(QLatin1String("row 500 of 500: ")));
}

// "Exit" ends the process, so it runs in a child (RunChildScenario below).
void ScanTest::exitDuringAPauseEndsTheProgram()
{
    const TChild child = RunChild(QStringLiteral("exit-while-paused"));
    QVERIFY2(child.EndedWithZero(), qPrintable(child.out));
    QVERIFY2(child.out.contains(QLatin1String("paused at 119\ndrawing window hidden")), qPrintable(child.out));
    QVERIFY2(!child.out.contains(QLatin1String("returned")), qPrintable(child.out));
}

namespace {

int RunChildScenario(const QString &)
{
    HideReporter watcher;
    TApplication application;
    CreateProgramWindows();
    if (!QTest::qWaitForWindowExposed(Control_Panel))
        return 4;
    Draw2D->OpenScanWindow();
    Draw2D->installEventFilter(&watcher);
    FakeClock *clock = UseFakeClock(5);
    clock->during = [](int wait) {
        if (wait != 120)
            return;
        QTest::keyClick(Draw2D->ScanWindow(), Qt::Key_Space);
        QTimer::singleShot(0, [] {
            std::printf("paused at %d\n", Draw2D->ScanWindow()->ShownRow());
            std::fflush(stdout);
            QTest::mouseClick(Control_Panel->Button2, Qt::LeftButton);
        });
    };
    QMetaObject::invokeMethod(Control_Panel->Button1, "click");
    std::printf("returned\n");
    return 3;
}

} // namespace

ROTATION_APP_TEST(ScanTest);
ROTATION_APP_TEST_CHILD(RunChildScenario);

#include "scan_test.moc"
