// "Exit": the process ends at once, whatever is queued or running; each case
// runs in a child process, this same test program.
#include "apptest.h"

#include <cstdio>

using namespace apptest;

class ExitTest : public QObject {
    Q_OBJECT

private slots:
    void exitEndsTheProcessAtOnce_data();
    void exitEndsTheProcessAtOnce();
};

void ExitTest::exitEndsTheProcessAtOnce_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::newRow("from the panel") << "exit";
    QTest::newRow("queued at the drain of a Draw") << "exit-at-drain";
    QTest::newRow("Font, then Exit, queued at the drain") << "font-then-exit";
    QTest::newRow("Exit queued before the font chooser") << "exit-before-font";
    QTest::newRow("drawing window closed during a Draw") << "close-during-draw";
}

// "Exit" ends the process, so it runs in a child: this same test program,
// started with ROTATION_TEST_CHILD naming the scenario (RunChildScenario
// below).
void ExitTest::exitEndsTheProcessAtOnce()
{
    QFETCH(QString, scenario);
    const TChild child = RunChild(scenario);
    const QString &out = child.out;
    QVERIFY2(child.EndedWithZero(), qPrintable(out));
    if (scenario == QLatin1String("close-during-draw")) {
        // the scan completes, then the event loop ends the program
        QVERIFY2(out.contains(QLatin1String("rows 500")), qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("loop ended")), qPrintable(out));
        return;
    }
    QVERIFY2(out.contains(QLatin1String("drawing window hidden")), qPrintable(out));
    QVERIFY2(!out.contains(QLatin1String("close")), qPrintable(out));
    QVERIFY2(!out.contains(QLatin1String("font chooser opened")) || scenario == QLatin1String("font-then-exit"),
             qPrintable(out));
    QVERIFY2(!out.contains(QLatin1String("pending event handled")), qPrintable(out));
    QVERIFY2(!out.contains(QLatin1String("returned")), qPrintable(out));
}

namespace {

// The child side of exitEndsTheProcessAtOnce: reports what it sees on
// standard output; reaching the end of a scenario is a failure.
int RunChildScenario(const QString &scenario)
{
    struct Watcher : QObject {
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Close)
                std::printf("close event on %s\n", qPrintable(o->objectName()));
            if (e->type() == QEvent::Hide && o == Draw2D)
                std::printf("drawing window hidden\n");
            std::fflush(stdout);
            return false;
        }
    } watcher;
    struct FontWatcher : QObject {
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Show) {
                std::printf("font chooser opened\n");
                std::fflush(stdout);
            }
            return false;
        }
    } fontWatcher;
    TApplication application;
    CreateProgramWindows();
    Draw2D->installEventFilter(&watcher);
    Control_Panel->installEventFilter(&watcher);
    Control_Panel->FontDialog1->installEventFilter(&fontWatcher);
    auto queueWitness = [] {
        QMetaObject::invokeMethod(
            qApp, [] { std::printf("pending event handled\n"); }, Qt::QueuedConnection);
    };
    if (scenario == QLatin1String("exit")) {
        queueWitness();
        QTest::mouseClick(Control_Panel->Button2, Qt::LeftButton);
    } else if (scenario == QLatin1String("font-then-exit")) {
        QMetaObject::invokeMethod(Control_Panel->Button3, "click", Qt::QueuedConnection);
        QMetaObject::invokeMethod(Control_Panel->Button2, "click", Qt::QueuedConnection);
        queueWitness();
        ClickDraw(QStringLiteral("60"));
    } else if (scenario == QLatin1String("exit-before-font")) {
        QMetaObject::invokeMethod(Control_Panel->Button2, "click", Qt::QueuedConnection);
        QMetaObject::invokeMethod(Control_Panel->Button3, "click", Qt::QueuedConnection);
        ClickDraw(QStringLiteral("60"));
    } else if (scenario == QLatin1String("close-during-draw")) {
        QMetaObject::invokeMethod(Draw2D, "close", Qt::QueuedConnection);
        QSignalSpy repaints(Draw2D->Image1, &TImage::Repainted);
        ClickDraw(QStringLiteral("60"));
        std::printf("rows %d\n", int(repaints.count()));
        Application->Run();
        std::printf("loop ended\n");
        DestroyProgramWindows();
        return 0;
    } else {
        // queued behind the click on "Exit", so pending when "Exit" runs
        QMetaObject::invokeMethod(Control_Panel->Button2, "click", Qt::QueuedConnection);
        queueWitness();
        ClickDraw(QStringLiteral("60"));
    }
    std::printf("returned\n");
    return 3;
}

} // namespace

ROTATION_APP_TEST(ExitTest);
ROTATION_APP_TEST_CHILD(RunChildScenario);

#include "exit_test.moc"
