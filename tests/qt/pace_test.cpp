// "Draw" with a pace: the same picture and repaints, the waits, held input,
// "Exit" and closing during the waits. The waits run on a clock the test
// moves; only the first test lets a short pace pass for real.
#include "app/commandline.h"
#include "app/explainwindow.h"
#include "apptest.h"
#include "pacedscan.h"

#include <QCheckBox>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace apptest;

namespace {

// A click as the window system delivers it: at the middle of the control,
// to the innermost native window there (the control panel's own, unless
// its widgets have windows of their own), at that window's position.
void ClickThroughTheWindow(QWidget *control)
{
    const QPoint point = control->mapTo(Control_Panel, control->rect().center());
    QWidget *target = Control_Panel->childAt(point);
    while (target && target != Control_Panel && !target->internalWinId())
        target = target->parentWidget();
    if (!target)
        target = Control_Panel;
    QTest::mouseClick(target->windowHandle(), Qt::LeftButton, {}, target->mapFrom(Control_Panel, point));
}

// Gives every widget of the control panel a native window of its own, as X
// toolkits and embedding do; true when "Exit" has one.
bool MakePanelNative()
{
    for (QWidget *w : Control_Panel->findChildren<QWidget *>())
        if (w->window() == Control_Panel)
            w->setAttribute(Qt::WA_NativeWindow);
    return Control_Panel->Button2->internalWinId() &&
           Control_Panel->Button2->windowHandle() != Control_Panel->windowHandle();
}

// "Font", then Escape in the chooser; true when it closed.
bool OpenAndCloseTheFontChooser()
{
    RunFontDialog([](TFontDialog *d) { QTest::keyClick(d, Qt::Key_Escape); });
    return !Control_Panel->FontDialog1->isVisible();
}

// How the panel stands before the paced "Draw": as started, after the font
// chooser was opened and closed, or with native windows for its widgets.
bool PrepareThePanel(const QString &panel)
{
    if (panel == QLatin1String("after Font"))
        return OpenAndCloseTheFontChooser();
    if (panel == QLatin1String("native"))
        return MakePanelNative();
    return true;
}

} // namespace

class PaceTest : public TProgramTest {
    Q_OBJECT

private slots:
    void samePictureAndRepaintsWithAPace_data();
    void samePictureAndRepaintsWithAPace();
    void eachRowWaitsForItsShare();
    void rowsBehindTheirTimeDoNotWait();
    void noPaceNoWait();
    void inputWaitsForTheEndOfTheScanInOrder_data();
    void inputWaitsForTheEndOfTheScanInOrder();
    void aHeldClickReachesItsControlWhereItWasClicked_data();
    void aHeldClickReachesItsControlWhereItWasClicked();
    void closingTheDrawingWindowEndsTheWaits();
    void exitDuringAPacedScanEndsTheProgram_data();
    void exitDuringAPacedScanEndsTheProgram();
    void paceFromTheCommandLine_data();
    void paceFromTheCommandLine();
};

void PaceTest::samePictureAndRepaintsWithAPace_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("60") << "60";
    QTest::newRow("-10") << "-10";
}

// The real clock, a quarter of a second.
void PaceTest::samePictureAndRepaintsWithAPace()
{
    QFETCH(QString, entry);
    ClickDraw(entry);
    const QImage unpaced = Picture();
    ClickDraw(QStringLiteral("180"));
    Draw2D->Pacer().SetPace(0.25);
    QSignalSpy repaints(Draw2D->Image1, &TImage::Repainted);
    ClickDraw(entry);
    QCOMPARE(repaints.count(), 500);
    QCOMPARE(Picture(), unpaced);
    QCOMPARE(Shown(), unpaced);
}

void PaceTest::eachRowWaitsForItsShare()
{
    FakeClock *clock = UseFakeClock(5);
    const qint64 start = clock->now;
    ClickDraw(QStringLiteral("60"));
    // row r (from 1) waits until r x 5 s / 500 rows
    QCOMPARE(clock->deadlines.size(), 500u);
    for (int r = 1; r <= 500; ++r)
        QCOMPARE(clock->deadlines[r - 1], start + r * 10'000'000LL);
}

void PaceTest::rowsBehindTheirTimeDoNotWait()
{
    FakeClock *clock = UseFakeClock(5);
    const qint64 start = clock->now;
    // the first wait takes a second: rows 2 to 100 are due by then
    clock->during = [&](int wait) {
        if (wait == 1)
            clock->now += 1'000'000'000;
    };
    QSignalSpy repaints(Draw2D->Image1, &TImage::Repainted);
    ClickDraw(QStringLiteral("60"));
    QCOMPARE(repaints.count(), 500);
    QCOMPARE(clock->deadlines.size(), 1u + 400u);
    QCOMPARE(clock->deadlines[0], start + 10'000'000LL);
    QCOMPARE(clock->deadlines[1], start + 101 * 10'000'000LL);
}

void PaceTest::noPaceNoWait()
{
    FakeClock *clock = UseFakeClock(0);
    QSignalSpy repaints(Draw2D->Image1, &TImage::Repainted);
    ClickDraw(QStringLiteral("60"));
    QCOMPARE(repaints.count(), 500);
    QVERIFY(clock->deadlines.empty());
}

void PaceTest::inputWaitsForTheEndOfTheScanInOrder_data()
{
    QTest::addColumn<QString>("panel");
    QTest::newRow("as started") << "as started";
    QTest::newRow("after Font") << "after Font";
    QTest::newRow("native widgets") << "native";
}

// A key typed into the entry and then a click on "Draw", during the waits,
// are handled after the scan, in the order given: the second "Draw" reads
// the entry with the key in it.
void PaceTest::inputWaitsForTheEndOfTheScanInOrder()
{
    QFETCH(QString, panel);
    QVERIFY(PrepareThePanel(panel));
    ClickDraw(QStringLiteral("605"));
    const QImage typed = Picture();
    ClickDraw(QStringLiteral("60"));
    const QImage sixty = Picture();
    QVERIFY(typed != sixty);

    FakeClock *clock = UseFakeClock(5);
    Control_Panel->Edit1->setFocus();
    QSignalSpy repaints(Draw2D->Image1, &TImage::Repainted);
    qsizetype repaintsAtTheInput = -1;
    clock->during = [&](int wait) {
        if (wait == 10) {
            repaintsAtTheInput = repaints.count();
            QTest::keyClick(Control_Panel->windowHandle(), Qt::Key_5);
            ClickThroughTheWindow(Control_Panel->Button1);
        }
    };
    QMetaObject::invokeMethod(Control_Panel->Button1, "click"); // no focus change
    QCOMPARE(repaintsAtTheInput, 10);
    QCOMPARE(repaints.count(), 500); // no "Draw" ran inside the scan
    QCOMPARE(Control_Panel->Edit1->text(), QStringLiteral("60"));
    QCOMPARE(Picture(), sixty);
    clock->during = nullptr;

    QCoreApplication::processEvents(); // the event loop's next turn
    QCOMPARE(Control_Panel->Edit1->text(), QStringLiteral("605"));
    QCOMPARE(repaints.count(), 1000);
    QCOMPARE(Picture(), typed);
}

void PaceTest::aHeldClickReachesItsControlWhereItWasClicked_data()
{
    QTest::addColumn<bool>("drawByMouse");
    QTest::newRow("Draw clicked") << true;
    QTest::newRow("Draw from the keyboard") << false;
}

// A click during the waits on a control of another window, "Colour copies
// by generation" in the explain window, reaches the box once the scan is
// over, the press and the release where they were given: the box is
// ticked. The pointer goes there from "Draw" as the window system says it:
// it leaves the control panel and enters the explain window, and the
// leave, handed on before the click, makes Qt tell "Draw" that the pointer
// left it.
void PaceTest::aHeldClickReachesItsControlWhereItWasClicked()
{
    QFETCH(bool, drawByMouse);
    ClickDraw(QStringLiteral("60"));
    QTest::mouseClick(Draw2D->Image1, Qt::LeftButton, {}, QPoint(196, 382));
    TExplainWindow *explain = Draw2D->ExplainWindow();
    QVERIFY(explain && QTest::qWaitForWindowExposed(explain));
    QCheckBox *box = explain->ByGeneration;
    QVERIFY(!box->isChecked());

    struct Watch : QObject {
        QList<QPoint> reached; // where presses and releases reached the box
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease)
                reached << static_cast<QMouseEvent *>(e)->position().toPoint();
            return false;
        }
    } watch;
    box->installEventFilter(&watch);
    const QPoint on(8, box->height() / 2); // on the square, where the box toggles
    const QPoint at = box->mapTo(explain, on);
    FakeClock *clock = UseFakeClock(5);
    qsizetype reachedInTheScan = -1;
    clock->during = [&](int wait) {
        if (wait == 10) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(Control_Panel->windowHandle(), &leave);
            QEnterEvent enter(at, at, explain->mapToGlobal(at));
            QCoreApplication::sendEvent(explain->windowHandle(), &enter);
            QTest::mouseClick(explain->windowHandle(), Qt::LeftButton, {}, at);
        }
        reachedInTheScan = watch.reached.size();
    };
    // (a click through the window hands on what it set off before it returns)
    if (drawByMouse)
        ClickThroughTheWindow(Control_Panel->Button1);
    else
        QMetaObject::invokeMethod(Control_Panel->Button1, "click");
    QCOMPARE(reachedInTheScan, 0); // held to the last wait
    clock->during = nullptr;
    QCoreApplication::processEvents(); // the event loop's next turn
    QCOMPARE(watch.reached, (QList<QPoint>{on, on}));
    QVERIFY(box->isChecked());
}

// A close request is served during a wait: the scan completes at once, with
// no more waits, and the event loop then ends.
void PaceTest::closingTheDrawingWindowEndsTheWaits()
{
    FakeClock *clock = UseFakeClock(5);
    clock->during = [](int wait) {
        if (wait == 5)
            Draw2D->windowHandle()->close();
    };
    QSignalSpy repaints(Draw2D->Image1, &TImage::Repainted);
    ClickDraw(QStringLiteral("60"));
    QCOMPARE(clock->deadlines.size(), 5u);
    QCOMPARE(repaints.count(), 500);
    QVERIFY(Application->Terminated());
    QVERIFY(!Draw2D->isVisible());
}

void PaceTest::exitDuringAPacedScanEndsTheProgram_data()
{
    QTest::addColumn<QString>("scenario");
    for (const char *panel : {"as started", "after Font", "native"}) {
        const QString child = QStringLiteral("/") + QLatin1String(panel);
        QTest::addRow("a click on Exit, %s", panel) << QStringLiteral("paced-exit-click") + child;
        QTest::addRow("Space on Exit, %s", panel) << QStringLiteral("paced-exit-space") + child;
    }
}

// "Exit" ends the process, so it runs in a child: this same test program,
// started with ROTATION_TEST_CHILD naming the scenario (RunChildScenario below).
void PaceTest::exitDuringAPacedScanEndsTheProgram()
{
    QFETCH(QString, scenario);
    const TChild child = RunChild(scenario);
    const QString &out = child.out;
    QVERIFY2(child.EndedWithZero(), qPrintable(out));
    // the third wait was the last: Exit ran inside it
    QVERIFY2(out.contains(QLatin1String("wait 3\ndrawing window hidden")), qPrintable(out));
    QVERIFY2(!out.contains(QLatin1String("wait 4")), qPrintable(out));
    QVERIFY2(!out.contains(QLatin1String("returned")), qPrintable(out));
}

void PaceTest::paceFromTheCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("variable"); // ROTATION_PACE, "-" for not set
    QTest::addColumn<double>("pace");
    QTest::addColumn<QString>("error");
    QTest::newRow("none") << QStringList() << "-" << 0.0 << "";
    QTest::newRow("--pace 5") << QStringList{"--pace", "5"} << "-" << 5.0 << "";
    QTest::newRow("--pace=0.5") << QStringList{"--pace=0.5"} << "-" << 0.5 << "";
    QTest::newRow("-pace, as X programs") << QStringList{"-pace", "2"} << "-" << 2.0 << "";
    QTest::newRow("the last one counts") << QStringList{"--pace", "1", "--pace", "3"} << "-" << 3.0 << "";
    QTest::newRow("the longest") << QStringList{"--pace", "3600"} << "-" << 3600.0 << "";
    QTest::newRow("from the environment") << QStringList() << "4" << 4.0 << "";
    QTest::newRow("the option before the environment") << QStringList{"--pace", "1"} << "4" << 1.0 << "";
    QTest::newRow("an empty variable is none") << QStringList() << "" << 0.0 << "";
    QTest::newRow("too long") << QStringList{"--pace", "3601"} << "-" << 0.0
                              << "--pace wants seconds from 0 to 3600, not '3601'";
    QTest::newRow("negative") << QStringList{"--pace", "-1"} << "-" << 0.0
                              << "--pace wants seconds from 0 to 3600, not '-1'";
    QTest::newRow("a decimal comma") << QStringList{"--pace", "1,5"} << "-" << 0.0
                                     << "--pace wants seconds from 0 to 3600, not '1,5'";
    QTest::newRow("infinite") << QStringList{"--pace", "inf"} << "-" << 0.0
                              << "--pace wants seconds from 0 to 3600, not 'inf'";
    // seconds as rotation-render's --duration reads them: digits and a point
    QTest::newRow("an exponent") << QStringList{"--pace", "1e1"} << "-" << 0.0
                                 << "--pace wants seconds from 0 to 3600, not '1e1'";
    QTest::newRow("a sign") << QStringList{"--pace", "+2"} << "-" << 0.0
                            << "--pace wants seconds from 0 to 3600, not '+2'";
    QTest::newRow("a leading point") << QStringList{"--pace", ".25"} << "-" << 0.25 << "";
    QTest::newRow("no value") << QStringList{"--pace"} << "-" << 0.0 << "--pace needs a value";
    QTest::newRow("a bad variable") << QStringList() << "soon" << 0.0
                                    << "ROTATION_PACE wants seconds from 0 to 3600, not 'soon'";
    QTest::newRow("a bad variable under an option") << QStringList{"--pace", "2"} << "soon" << 2.0 << "";
}

void PaceTest::paceFromTheCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, variable);
    QFETCH(double, pace);
    QFETCH(QString, error);
    TEnvironment env;
    if (variable != QLatin1String("-"))
        env.insert("ROTATION_PACE", variable.toLatin1());
    QByteArrayList bytes{"rotation"};
    for (const QString &a : arguments)
        bytes << a.toLatin1();
    const TRotationCommandLine line = ParseRotationCommandLine(bytes, env);
    QCOMPARE(line.Error, error);
    QCOMPARE(line.Action,
             error.isEmpty() ? TRotationCommandLine::TAction::Run : TRotationCommandLine::TAction::UsageError);
    if (error.isEmpty())
        QCOMPARE(line.Pace, pace);
}

namespace {

// The child side of exitDuringAPacedScanEndsTheProgram: reports on standard
// output; reaching the end of the scenario is a failure.
int RunChildScenario(const QString &scenario)
{
    HideReporter watcher;
    TApplication application;
    CreateProgramWindows();
    if (!QTest::qWaitForWindowExposed(Control_Panel))
        return 4;
    if (!PrepareThePanel(scenario.section(QLatin1Char('/'), 1)))
        return 5;
    Draw2D->installEventFilter(&watcher);
    FakeClock *clock = UseFakeClock(5);
    const bool space = scenario.startsWith(QLatin1String("paced-exit-space"));
    clock->during = [space](int wait) {
        std::printf("wait %d\n", wait);
        std::fflush(stdout);
        if (wait < 3)
            return;
        if (space)
            QTest::keyClick(Control_Panel->windowHandle(), Qt::Key_Space);
        else
            ClickThroughTheWindow(Control_Panel->Button2);
    };
    if (space)
        Control_Panel->Button2->setFocus();
    QMetaObject::invokeMethod(Control_Panel->Button1, "click");
    std::printf("returned\n");
    return 3;
}

} // namespace

ROTATION_APP_TEST(PaceTest);
ROTATION_APP_TEST_CHILD(RunChildScenario);

#include "pace_test.moc"
