// The program driven through its real widgets on Qt's offscreen platform.
#include "application.h"
#include "commandline.h"
#include "controlpanel.h"
#include "displaycopy.h"
#include "fontdialog.h"
#include "fontsample.h"
#include "graph2d_2005.h"
#include "rasterimage.h"
#include "windowsystem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <cfenv>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <set>

using rotation::TColor;

namespace {

// Reads the drawing window's raster, not the screen, so a test sees what was drawn whether or not
// it has been painted yet. Callers hold the result across later draws and compare the two, so it
// has to stay independent of the raster.
QImage Picture()
{
    return rotation::qt::RasterToImage(Draw2D->Bitmap);
}

// Whether `screen` shows `picture` with every pixel as a block of
// scale x scale pixels, copied, never blended.
bool ShowsInBlocks(const QImage &screen, const QImage &picture, int scale)
{
    // This check comes first because it keeps the divided indexes below in range: a 1000 x 1000
    // screen at scale 2 needs a 500 x 500 picture, and its last row 999 reads picture row 499.
    if (screen.size() != picture.size() * scale)
        return false;
    if (scale == 1)
        return screen == picture;
    for (int y = 0; y < screen.height(); ++y) {
        // Rows are read as 32-bit pixels, so both images must be in a 32-bit format; the caller
        // converts both to Format_RGB32 before the call.
        const auto *s = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
        const auto *p = reinterpret_cast<const QRgb *>(picture.constScanLine(y / scale));
        for (int x = 0; x < screen.width(); ++x)
            if (s[x] != p[x / scale])
                return false;
    }
    return true;
}

// The mask drops the alpha byte, so a white pixel counts as white whatever alpha its image format
// reports.
bool IsWhite(QRgb c)
{
    return (c & 0xFFFFFF) == 0xFFFFFF;
}

// (200, 0, 0) is the colour the scan gives to the pixels it copies. The tests use it to tell
// rotated pixels from the black text they came from.
bool IsDarkRed(QRgb c)
{
    return qRed(c) == 200 && qGreen(c) == 0 && qBlue(c) == 0;
}

// The click is delivered synchronously: when this returns, the "Draw" handler has run to its end,
// with any events it processed on the way. Tests use that by queueing an event first, which then
// runs inside the handler, between the text and the scan.
void ClickDraw(const QString &entry)
{
    Control_Panel->Edit1->setText(entry);
    QTest::mouseClick(Control_Panel->Button1, Qt::LeftButton);
}

// Expected font heights are worked out from this value, so the font tests hold at whatever
// resolution the platform reports.
int ScreenDpi()
{
    return qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
}

// Calls `step` every few milliseconds until it returns true (it finds the
// dialog it waits for and deals with it), while `action` runs.
void WhileRunning(const std::function<bool()> &step, const std::function<void()> &action)
{
    // The action is expected to block in an event loop of its own, as a modal dialog does, and the
    // timer fires inside that loop. Without a nested loop the step would not run before the action
    // returns.
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // A false result keeps the timer going, so a step that finds no dialog yet is simply tried
        // again about 5 ms later. After true it is not called again, even if the action goes on
        // for long.
        if (step())
            timer.stop();
    });
    timer.start();
    action();
    timer.stop();
}

// The box is gone by the time a test looks, so its properties are copied out here. With several
// boxes the count adds up, while the other fields describe the last one; tests that expect one
// error check the count first.
struct ErrorBox {
    int shown = 0;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool modal = false;
    // True when the box was the active modal widget while the panel was still on screen, so that
    // its application modality is what kept the panel from taking input.
    bool panelBlocked = false;
    // Kept for comparing addresses with the expected window.
    QWidget *owner = nullptr; // the window the box belongs to
};

// Runs `action`, answering every error box it shows with OK.
ErrorBox CatchErrorBoxes(const std::function<void()> &action)
{
    ErrorBox seen;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The cast gives null both when no modal widget is up and when it is something other than
        // a message box, such as the font chooser. Those are left alone and the timer looks again.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        ++seen.shown;
        seen.text = box->text();
        seen.title = box->windowTitle();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.modal = box->isModal() && box->windowModality() == Qt::ApplicationModal;
        seen.panelBlocked = QApplication::activeModalWidget() == box && Control_Panel->isVisible() &&
                            box->windowModality() == Qt::ApplicationModal;
        seen.owner = box->parentWidget();
        // Clicking OK ends the box's event loop and lets the action continue, so it comes last,
        // after all the properties have been read.
        box->button(QMessageBox::Ok)->click();
    });
    timer.start();
    action();
    timer.stop();
    return seen;
}

// Opens the font chooser with "Font", lets `interact` work on it (it must
// close it), and returns when the handler has returned.
void RunFontDialog(const std::function<void(TFontDialog *)> &interact)
{
    WhileRunning(
        [&] {
            // The chooser object exists before it is opened, so visibility, not existence, tells
            // that the click below has brought it up.
            TFontDialog *d = Control_Panel->FontDialog1;
            if (!d->isVisible())
                return false;
            // Once this returns, the timer stops and nothing else will close the dialog. An
            // interaction that neither accepts, rejects nor closes it leaves the click on "Font"
            // waiting in the dialog's loop.
            interact(d);
            return true;
        },
        [] { QTest::mouseClick(Control_Panel->Button3, Qt::LeftButton); });
}

// A control of the font chooser, by its object name.
template <class T = QComboBox>
T *Control(TFontDialog *d, const char *name)
{
    // The search matches type and name together, so a control of the right name but another type
    // counts as missing. qFatal ends the whole test program, which is why callers use the result
    // without a null check.
    T *control = d->findChild<T *>(QLatin1String(name));
    if (!control)
        qFatal("the font chooser has no %s", name);
    return control;
}

void ChooseText(QComboBox *box, const QString &text)
{
    // The entry has to match exactly, case included. A failed QVERIFY2 returns from this helper
    // alone: the test is marked as failed, but the caller's next statement still runs.
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
}

using Ink = std::set<std::pair<int, int>>;

Ink NonWhitePixels(const QImage &img)
{
    // Pixels are kept as (x, y) pairs in an ordered set, so the ink of two pictures can be
    // compared with == and a single pixel looked up with count().
    Ink ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!IsWhite(img.pixel(x, y)))
                ink.insert({x, y});
    return ink;
}

// Where the program's own mapping sends a pixel at the given angle.
QPoint ImageOf(int x, int y, double degrees)
{
    // The pixel goes to world coordinates, is rotated, and goes back to a pixel through the
    // drawing window's own functions. The prediction is thereby rounded exactly as the scan rounds
    // it, which separate arithmetic in the test might not do.
    rotation::TMatrix3 M;
    Draw2D->RotationMatrix(M, rotation::DegreesToRadians(degrees));
    rotation::TVector3 t;
    Draw2D->VectorTimesMatrix(rotation::TVector3{Draw2D->PixelToWorldX(x), Draw2D->PixelToWorldY(y), 0}, M, t);
    return QPoint(Draw2D->WorldToPixelX(t.x), Draw2D->WorldToPixelY(t.y));
}

// Ends a loop that should have ended by itself; gone with the test, so
// that it cannot fire into a later one.
std::unique_ptr<QTimer> SafetyNet()
{
    // The caller must keep the returned pointer in a named variable while its loop runs. A
    // discarded result would destroy the timer at once, and a loop that does not end would then
    // hang the test.
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, [] { QCoreApplication::exit(1); });
    timer->start(10000);
    return timer;
}

// Lets ScanAndRotate run on a plain surface with no window behind it: no text output, no event
// processing and no repaint, so the result depends on the surface and the matrix alone.
class NullHost : public rotation::TCommandHost {
public:
    void TextOut(int, int, const std::string &) override {}
    void ProcessMessages() override {}
    void RowFinished(int) override {}
};

// A window whose creation handler fails half-way.
class TFailingForm : public TForm {
public:
    int Step = 0;

protected:
    void FormCreate() override
    {
        // Set before the throw, so the test can tell a handler that ran and failed from one that
        // was not called.
        Step = 1;
        throw rotation::EMathError(rotation::MathFault::Overflow);
    }
};

} // namespace

// Qt Test runs init() and cleanup() around each test function, and around each data row of one.
// Every test therefore starts with new windows, a white picture, 60 in the entry and the default
// fonts, and may leave them in any state.
class AppTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // start-up and windows
    void startUpPlacesAndTitlesBothWindows();
    void drawingWindowIsShownBeforeTheControlPanel();
    void controlPanelLayout_data();
    void controlPanelLayout();
    void tabOrderFollowsTheLayout();
    void closingTheControlPanelOnlyHidesIt();
    void closingTheDrawingWindowEndsTheEventLoop();
    void minimizingTheDrawingWindowTakesThePanelAlong();
    void startUpShowStateAppliesToTheDrawingWindow_data();
    void startUpShowStateAppliesToTheDrawingWindow();
    void clearImageFillsThroughTheCanvas();

    // error report
    void errorBoxText_data();
    void errorBoxText();
    void applicationTitle_data();
    void applicationTitle();
    void errorInACreationHandlerIsReportedAndTheWindowStillShown();

    // "Draw"
    void sixtyBuildsTheCopyAboveTheScan();
    void everyRowIsRepaintedAndTheScreenShowsThePicture();
    void displayCopyFollowsTheRasterAtAnyWidth();
    void zeroAngleTurnsTheTextRedInPlace_data();
    void zeroAngleTurnsTheTextRedInPlace();
    void copyOutsideThePictureLeavesOnlyBlackText_data();
    void copyOutsideThePictureLeavesOnlyBlackText();
    void minusTenMakesAFanOfCopies();
    void hugeAngleLeavesOneRedPixelAtTheOrigin();
    void overflowingAngleIsReportedAndThePictureKept();
    void infiniteAngleIsReportedAfterTheText();
    void whiteTextLeavesThePictureWhite();
    void drawQueuedAtTheDrainRunsNested();
    void closingTheDrawingWindowDuringDrawCompletesTheScan();
    void closingThePanelDuringDrawCompletesTheScan();
    void fontQueuedAtTheDrainOpensBeforeTheScan();

    // "Font"
    void fontChooserStartsFromItsOwnFont();
    void confirmedChoice_data();
    void confirmedChoice();
    void cancelledChoiceChangesNothing_data();
    void cancelledChoiceChangesNothing();
    void nextChooserStartsFromTheLastChoice();
    void scriptStaysWhenTheFaceChanges_data();
    void scriptStaysWhenTheFaceChanges();
    void sampleShowsTheWholeText_data();
    void sampleShowsTheWholeText();
    void centredOver_data();
    void centredOver();
    void chooserOpensOverThePanelOnTheScreen_data();
    void chooserOpensOverThePanelOnTheScreen();

    // "Exit"
    void exitEndsTheProcessAtOnce_data();
    void exitEndsTheProcessAtOnce();

    // any order of events, any input
    void manyDrawsQueuedBeforeADrainAllRun();
    void errorsLeaveTheProgramReady_data();
    void errorsLeaveTheProgramReady();
    void entriesAtTheEdges_data();
    void entriesAtTheEdges();

    // the command line and the window system, read before Qt starts
    void commandLine_data();
    void commandLine();
    void windowSystemChoice_data();
    void windowSystemChoice();

private:
    QImage TextOnly(); // the picture just before the scan, for 60 degrees
    // Created before the windows and released after them; see init() and cleanup().
    std::unique_ptr<TApplication> app_;
};

// The application object has to exist before the windows are created. The wait is on the panel
// because the simulated clicks go there; if it is not exposed in time, the failure here keeps the
// test function from running.
void AppTest::init()
{
    app_ = std::make_unique<TApplication>();
    CreateProgramWindows();
    QVERIFY(QTest::qWaitForWindowExposed(Control_Panel));
}

// Undoes init() in reverse, so the windows do not outlive the application object they were created
// under.
void AppTest::cleanup()
{
    DestroyProgramWindows();
    app_.reset();
}

// The picture right before the scan is what a "Draw" leaves where the copy
// falls wholly outside (180 degrees): the cleared picture with the text.
QImage AppTest::TextOnly()
{
    // This replaces the current picture and leaves 180 in the entry, so a caller that wants
    // another state has to draw again afterwards.
    ClickDraw(QStringLiteral("180"));
    return Picture();
}

void AppTest::startUpPlacesAndTitlesBothWindows()
{
    QCOMPARE(Application->MainForm(), static_cast<QWidget *>(Draw2D));
    QCOMPARE(Draw2D->frameGeometry().topLeft(), QPoint(202, 40));
    QCOMPARE(Draw2D->size(), QSize(500, 500));
    QCOMPARE(Draw2D->windowTitle(), QStringLiteral("Using of the Rotation"));
    QVERIFY(Draw2D->isVisible());
    QCOMPARE(Draw2D->Image1->size(), QSize(500, 500));
    QCOMPARE(Draw2D->Panel1->size(), QSize(500, 500));
    QCOMPARE(Draw2D->Bitmap.Width(), 500);
    // Three bytes a pixel: 500 * 3 = 1500, which is already a multiple of 4, so rows follow each
    // other without padding.
    QCOMPARE(Draw2D->Bitmap.BytesPerLine(), 1500);
    QCOMPARE(NonWhitePixels(Picture()).size(), 0u);

    QCOMPARE(Control_Panel->frameGeometry().topLeft(), QPoint(16, 42));
    QCOMPARE(Control_Panel->frameGeometry().size(), QSize(187, 173));
    QCOMPARE(Control_Panel->windowTitle(), QStringLiteral("Control Panel"));
    // The window system reports activation through the event loop, some time after the window is
    // shown, so this comparison retries instead of looking once.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(Control_Panel));

    const rotation::TFontDesc &font = Draw2D->Canvas.Font;
    QCOMPARE(QString::fromStdString(font.Name), QStringLiteral("Times New Roman"));
    QCOMPARE(font.Charset, rotation::kEastEuropeCharset);
    QCOMPARE(font.Color, rotation::clBlack);
    QCOMPARE(font.Height, 100);
}

void AppTest::drawingWindowIsShownBeforeTheControlPanel()
{
    // The windows made by init() are destroyed first, because the recorder must be in place before
    // the first window is shown. cleanup() later destroys the second pair.
    DestroyProgramWindows();
    struct ShowRecorder : QObject {
        QStringList order;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            // A filter on the application object sees the events of all widgets, and the controls
            // inside a window get Show events too. The cast keeps just the top-level forms.
            if (e->type() == QEvent::Show && qobject_cast<TForm *>(o))
                order << o->objectName();
            return false;
        }
    } recorder;
    qApp->installEventFilter(&recorder);
    CreateProgramWindows();
    qApp->removeEventFilter(&recorder);
    // value() gives an empty string when the list is too short, so a window that was not shown
    // fails the comparison instead of reading past the end.
    QCOMPARE(recorder.order.value(0), QStringLiteral("Draw2D"));
    QCOMPARE(recorder.order.value(1), QStringLiteral("Control_Panel"));
}

// Geometry is relative to the panel, and fonts are given in pixels, so the expected numbers do not
// change with the screen's resolution. An empty text column means that the text is not checked.
void AppTest::controlPanelLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fontPixels");
    QTest::newRow("Button1") << "Button1" << QRect(7, 7, 72, 33) << "Draw" << 10;
    QTest::newRow("Button2") << "Button2" << QRect(7, 46, 72, 33) << "Exit" << 10;
    QTest::newRow("Edit1") << "Edit1" << QRect(39, 85, 40, 21) << "60" << 10;
    QTest::newRow("StaticText9") << "StaticText9" << QRect(7, 119, 11, 15) << "" << 9;
    QTest::newRow("StaticText10") << "StaticText10" << QRect(20, 119, 74, 15) << "" << 9;
    QTest::newRow("Button3") << "Button3" << QRect(88, 8, 65, 33) << "Font" << 10;
    QTest::newRow("Label1") << "Label1" << QRect(7, 85, 23, 19) << QStringLiteral("\u03b1 =") << 16;
}

void AppTest::controlPanelLayout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(int, fontPixels);
    auto *w = Control_Panel->findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(w->font().pixelSize(), fontPixels);
    if (text.isEmpty())
        return;
    // The three kinds of control share no base class with a text() method, so the type is tried in
    // turn to pick the right one.
    if (auto *b = qobject_cast<QPushButton *>(w))
        QCOMPARE(b->text(), text);
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        QCOMPARE(e->text(), text);
    else if (auto *l = qobject_cast<QLabel *>(w))
        QCOMPARE(l->text(), text);
}

void AppTest::tabOrderFollowsTheLayout()
{
    QStringList order;
    QWidget *w = Control_Panel->Button1;
    do {
        // The focus chain also runs through widgets that the Tab key skips, so the focus policy
        // filters them out. The limit of 20 names ends the loop should the chain not lead back to
        // the first button.
        if (w->focusPolicy() & Qt::TabFocus)
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != Control_Panel->Button1 && order.size() < 20);
    QCOMPARE(order, (QStringList{"Button1", "Button2", "Edit1", "Button3"}));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(Control_Panel->Button1));
}

void AppTest::closingTheControlPanelOnlyHidesIt()
{
    Control_Panel->close();
    QVERIFY(!Control_Panel->isVisible());
    QVERIFY(!Application->Terminated());
    QVERIFY(Draw2D->isVisible());
    // One repaint is signalled per scanned row, so 500 is the mark of a complete scan of the
    // 500-row picture. The same number serves the tests below.
    QSignalSpy repaints(Draw2D->Image1, &TImage::Repainted);
    ClickDraw(QStringLiteral("60")); // the program goes on (here, driven from outside)
    QCOMPARE(repaints.count(), 500);

    // then closing the drawing window ends the event loop
    QTimer::singleShot(0, Draw2D, [] { Draw2D->close(); });
    // The close requested above is a zero timer, which fires only once an event loop runs, so it
    // arrives inside Run(). If closing did not end that loop, this timer would after 10 seconds.
    const auto safety = SafetyNet();
    Application->Run();
    QVERIFY(Application->Terminated());
    QVERIFY(!Control_Panel->isVisible());
}

void AppTest::closingTheDrawingWindowEndsTheEventLoop()
{
    QTimer::singleShot(0, Draw2D, [] { Draw2D->close(); });
    const auto safety = SafetyNet();
    Application->Run();
    QVERIFY(Application->Terminated());
    QVERIFY(!Draw2D->isVisible());
}

void AppTest::minimizingTheDrawingWindowTakesThePanelAlong()
{
    Draw2D->setWindowState(Qt::WindowMinimized);
    // Checked straight after the state change, with no wait, so the panel has to be hidden while
    // that change is being handled.
    QVERIFY(!Control_Panel->isVisible());
    Draw2D->setWindowState(Qt::WindowNoState);
    QVERIFY(Control_Panel->isVisible());

    // the panel minimizes alone
    Control_Panel->setWindowState(Qt::WindowMinimized);
    QVERIFY(Draw2D->isVisible());
    QVERIFY(!(Draw2D->windowState() & Qt::WindowMinimized));
    Control_Panel->setWindowState(Qt::WindowNoState);

    // a closed panel stays closed through minimize and restore
    Control_Panel->close();
    // The panel is hidden both when it is closed and when the drawing window is minimized.
    // Restoring may bring back just what minimizing hid, so the program has to tell the two apart.
    Draw2D->setWindowState(Qt::WindowMinimized);
    Draw2D->setWindowState(Qt::WindowNoState);
    QVERIFY(!Control_Panel->isVisible());
}

void AppTest::startUpShowStateAppliesToTheDrawingWindow_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("panelShown");
    QTest::newRow("maximized") << int(Qt::WindowMaximized) << true;
    QTest::newRow("minimized takes the whole program") << int(Qt::WindowMinimized) << false;
}

void AppTest::startUpShowStateAppliesToTheDrawingWindow()
{
    QFETCH(int, state);
    QFETCH(bool, panelShown);
    // Set before Run(), which applies it; the windows already exist at this point. The queued look
    // below runs inside the loop and so sees the applied state.
    Application->StartupShowState = Qt::WindowState(state);
    Qt::WindowStates seen;
    // Starts as the opposite of the expected value, so the test fails if the queued look does not
    // run.
    bool panel = !panelShown;
    QTimer::singleShot(0, Draw2D, [&] {
        seen = Draw2D->windowState();
        panel = Control_Panel->isVisible();
        Draw2D->close();
    });
    const auto safety = SafetyNet();
    Application->Run();
    QVERIFY(seen & Qt::WindowState(state));
    QCOMPARE(panel, panelShown);
    // The requested state belongs to the drawing window. The panel may be hidden along with it but
    // must not be maximized or minimized itself.
    QVERIFY(!(Control_Panel->windowState() & Qt::WindowState(state)));
}

void AppTest::clearImageFillsThroughTheCanvas()
{
    Draw2D->ClearImage(0, 0, 200);
    // A TColor keeps red in its lowest byte and blue in the third, so blue 200 is 200 * 65536.
    QCOMPARE(Draw2D->Canvas.BrushColor, TColor(200u * 65536u));
    const std::uint8_t *row = Draw2D->Bitmap.ScanLine(499);
    // The raster stores blue first. Pixel 499 of a row begins at byte 499 * 3 = 1497, so pure blue
    // 200 reads as 200, 0, 0, the reverse of the order of the arguments to ClearImage.
    QCOMPARE((QList<int>{row[1497], row[1498], row[1499]}), (QList<int>{200, 0, 0}));
    // the window repaints it at the next drain, in the window's own colours
    Application->ProcessMessages();
    QCOMPARE(Draw2D->Image1->DisplayCopy().pixelColor(499, 499), QColor(0, 0, 200));
    QCOMPARE(Draw2D->Image1->DisplayCopy().pixelColor(0, 0), QColor(0, 0, 200));
}

// A point is added when the last character has a higher code than the point itself. Slash, digits
// and letters do, so "a/" becomes "a/."; blank, "!" and hyphen have lower codes and stay as they
// are, as does a message that already ends with a point or is empty.
void AppTest::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("overflow") << "Floating point overflow" << "Floating point overflow.";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("ends with a point") << "Done." << "Done.";
    QTest::newRow("ends with !, below the point") << "Stop!" << "Stop!";
    QTest::newRow("ends with a letter") << "abc" << "abc.";
    QTest::newRow("ends with a slash, just after the point") << "a/" << "a/.";
    QTest::newRow("ends with a hyphen, just before the point") << "a-" << "a-";
    QTest::newRow("ends with a digit") << "line 5" << "line 5.";
    QTest::newRow("ends with a blank") << "x " << "x ";
}

void AppTest::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(ErrorBoxText(message), text);
}

// The title is the file name up to its first dot, with the first letter as written and the rest in
// small letters: "ROTATION.EXE" gives "Rotation", "rOTATION" gives "rotation", and ".hidden"
// leaves nothing.
void AppTest::applicationTitle_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << "/usr/bin/rotation" << "rotation";
    QTest::newRow("capitals, extension") << "/opt/ROTATION.EXE" << "Rotation";
    QTest::newRow("first dot cuts") << "/x/Rot.Ation.bin" << "Rot";
    QTest::newRow("first letter kept") << "/x/rOTATION" << "rotation";
    QTest::newRow("dot first") << "/x/.hidden" << "";
    QTest::newRow("one letter") << "/x/R.exe" << "R";
}

void AppTest::applicationTitle()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitleFor(path), title);
}

void AppTest::errorInACreationHandlerIsReportedAndTheWindowStillShown()
{
    TFailingForm *form = nullptr;
    const ErrorBox box = CatchErrorBoxes([&] { Application->CreateForm(form); });
    // CreateForm has to hand over the window although its creation handler threw. The exception is
    // reported in a box and does not reach this test.
    QVERIFY(form);
    // The form is not one of the program's two windows, so DestroyProgramWindows is not relied on
    // for it: the test takes ownership and deletes it before cleanup() runs.
    std::unique_ptr<TFailingForm> owned(form);
    QCOMPARE(box.shown, 1);
    QCOMPARE(box.text, QStringLiteral("Floating point overflow."));
    QCOMPARE(form->Step, 1);
    QVERIFY(form->isVisible());
    QCOMPARE(Application->MainForm(), static_cast<QWidget *>(Draw2D));
}

void AppTest::sixtyBuildsTheCopyAboveTheScan()
{
    const QImage before = TextOnly();
    const Ink ink = NonWhitePixels(before);
    QVERIFY(ink.size() > 1000);
    // the text's cells start at (156, 278) and (156, 367): all ink is there
    QRect box;
    // Uniting with an empty QRect gives the other rectangle, so the box starts from the first ink
    // pixel and grows to enclose them all.
    for (const auto &p : ink)
        box |= QRect(p.first, p.second, 1, 1);
    // The second line's cell starts at row 367 and the font is 100 pixels high, so ink has to end
    // above row 467.
    QVERIFY2(box.left() >= 156 && box.top() >= 278 && box.bottom() < 367 + 100,
             qPrintable(QStringLiteral("ink box %1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));

    ClickDraw(QStringLiteral("60"));
    const QImage after = Picture();
    std::set<std::pair<int, int>> images;
    for (const auto &p : ink) {
        const QPoint t = ImageOf(p.first, p.second, 60);
        // every point lands at least 52 rows higher: no pixel is rotated twice
        QVERIFY(t.y() <= p.second - 52);
        // Several text pixels may round to the same target, and the set keeps one entry for each
        // place.
        images.insert({t.x(), t.y()});
    }
    int red = 0;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x) {
            const QRgb c = after.pixel(x, y);
            // The check splits the picture in two: a red pixel must be the image of some text
            // pixel, and any other pixel must be just as it was before the scan, black text
            // included.
            if (IsDarkRed(c)) {
                ++red;
                QVERIFY2(images.count({x, y}), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            } else {
                QCOMPARE(c, before.pixel(x, y));
            }
        }
    // Without this lower bound a scan that copied nothing would pass the loop above.
    QVERIFY(red > 1000);
}

void AppTest::everyRowIsRepaintedAndTheScreenShowsThePicture()
{
    // After every row, what the window system has on screen for the image
    // control is the picture, byte for byte; on a screen of device pixel
    // ratio 2 (QT_SCALE_FACTOR=2), every pixel a sharp 2 x 2 block.
    int rows = 0;
    // Mismatches are counted, not verified on the spot, because a failing QVERIFY inside the slot
    // would return from the slot alone while the scan went on.
    int mismatches = 0;
    // The grab takes coordinates of the drawing window, so the image control's own corner is
    // translated into them first.
    const QPoint at = Draw2D->Image1->mapTo(Draw2D, QPoint(0, 0));
    const qreal ratio = Draw2D->devicePixelRatioF();
    QVERIFY2(ratio == 1 || ratio == 2, "run at QT_SCALE_FACTOR 1 or 2");
    // Runs inside the scan, once per repainted row, before the next row is handled. It captures
    // local variables by reference, hence the explicit disconnect after the draw. At ratio 2 it
    // looks at rows 10, 20 and so on to 500, so the last row is included.
    auto check = connect(Draw2D->Image1, &TImage::Repainted, this, [&] {
        ++rows;
        // at a ratio of 2 every tenth row and the last: each look paints the
        // whole control anew, four times the pixels
        if (ratio != 1 && rows % 10 != 0)
            return;
        // At a ratio of 2 the offscreen platform of Qt 6.4 grabs its windows
        // wrongly (half the size, parts missing): there the control paints
        // itself into an image of that ratio as it paints on the screen. The
        // end-to-end test checks the real screen at that ratio.
        const QImage screen = (ratio == 1 ? QGuiApplication::primaryScreen()->grabWindow(Draw2D->winId(), at.x(),
                                                                                          at.y(), 500, 500)
                                          : Draw2D->Image1->grab())
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        if (!ShowsInBlocks(screen, Picture().convertToFormat(QImage::Format_RGB32), int(ratio)))
            ++mismatches;
    });
    QSignalSpy repaints(Draw2D->Image1, &TImage::Repainted);
    ClickDraw(QStringLiteral("60"));
    disconnect(check);
    QCOMPARE(repaints.count(), 500);
    QCOMPARE(rows, 500);
    QCOMPARE(mismatches, 0);
}

// These entries all read as the number 0: an empty entry, text that does not begin with a number,
// and a value too small for a double.
void AppTest::zeroAngleTurnsTheTextRedInPlace_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("0") << "0";
    QTest::newRow("empty") << "";
    QTest::newRow("abc") << "abc";
    QTest::newRow("1e-400 underflows to 0") << "1e-400";
}

void AppTest::zeroAngleTurnsTheTextRedInPlace()
{
    QFETCH(QString, entry);
    const Ink ink = NonWhitePixels(TextOnly());
    ClickDraw(entry);
    const QImage after = Picture();
    // At angle 0 each point maps to itself, so the scan recolours the text where it stands: the
    // set of inked pixels is unchanged, and the loop below finds all of them red.
    QCOMPARE(NonWhitePixels(after), ink);
    for (const auto &p : ink)
        QVERIFY(IsDarkRed(after.pixel(p.first, p.second)));
}

void AppTest::copyOutsideThePictureLeavesOnlyBlackText_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("180") << "180";
    QTest::newRow("-90") << "-90";
}

void AppTest::copyOutsideThePictureLeavesOnlyBlackText()
{
    QFETCH(QString, entry);
    const QImage before = TextOnly();
    // Drawing 60 first puts red pixels in the picture. The comparison can then succeed only if the
    // next "Draw" clears the old picture and its own copy lands outside.
    ClickDraw(QStringLiteral("60"));
    ClickDraw(entry);
    QCOMPARE(Picture(), before);
}

void AppTest::minusTenMakesAFanOfCopies()
{
    const Ink ink = NonWhitePixels(TextOnly());
    // Where the text itself goes in one rotation. At -10 degrees copies fall on rows the scan has
    // yet to reach, so it meets them again and rotates them once more, which makes the fan.
    std::set<std::pair<int, int>> firstCopy;
    for (const auto &p : ink) {
        const QPoint t = ImageOf(p.first, p.second, -10);
        firstCopy.insert({t.x(), t.y()});
    }
    ClickDraw(QStringLiteral("-10"));
    const QImage after = Picture();
    // red pixels that no text pixel maps to: copies of copies
    int copiesOfCopies = 0;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x)
            if (IsDarkRed(after.pixel(x, y)) && !firstCopy.count({x, y}) && !ink.count({x, y}))
                ++copiesOfCopies;
    // Red pixels that are neither text nor a first copy can only come from rotating a copy. The
    // bound asks for a clear number of them, since the exact count depends on the installed font.
    QVERIFY(copiesOfCopies > 100);
}

void AppTest::hugeAngleLeavesOneRedPixelAtTheOrigin()
{
    const QImage before = TextOnly();
    ClickDraw(QStringLiteral("1e21"));
    const QImage after = Picture();
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x) {
            // The single pixel allowed to change is (31, 391), which has to turn red. The rest,
            // the text included, must equal the picture before the scan.
            if (x == 31 && y == 391)
                QVERIFY(IsDarkRed(after.pixel(x, y)));
            else
                QCOMPARE(after.pixel(x, y), before.pixel(x, y));
        }
}

void AppTest::overflowingAngleIsReportedAndThePictureKept()
{
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(Control_Panel));
    ClickDraw(QStringLiteral("60"));
    const QImage earlier = Picture();
    QSignalSpy repaints(Draw2D->Image1, &TImage::Repainted);
    // 1e400 is beyond the largest double, about 1.8e308. The error comes before anything is drawn:
    // the earlier picture stays and no row is repainted.
    const ErrorBox box = CatchErrorBoxes([] { ClickDraw(QStringLiteral("1e400")); });
    QCOMPARE(box.shown, 1);
    QCOMPARE(box.text, QStringLiteral("Floating point overflow."));
    QCOMPARE(box.title, Application->Title());
    QCOMPARE(box.title, QStringLiteral("app_tests"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(box.modal);
    QVERIFY(box.panelBlocked);
    // the box belongs to the panel, active before it, and the panel is
    // active again after it
    QCOMPARE(box.owner, static_cast<QWidget *>(Control_Panel));
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(Control_Panel));
    QCOMPARE(Picture(), earlier);
    QCOMPARE(repaints.count(), 0);
    // The floating-point flags are sticky, so one left behind by the reported error could be taken
    // for a new error in a later calculation. FE_INEXACT is not tested, as ordinary rounding
    // raises it.
    QCOMPARE(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0);

    // and the program goes on
    ClickDraw(QStringLiteral("60"));
    QCOMPARE(Picture(), earlier);
}

void AppTest::infiniteAngleIsReportedAfterTheText()
{
    const QImage textOnly = TextOnly();
    // Leaves red pixels behind, so that finding the bare text afterwards shows that the failing
    // "Draw" had already cleared the picture and written its text.
    ClickDraw(QStringLiteral("60"));
    QSignalSpy repaints(Draw2D->Image1, &TImage::Repainted);
    const ErrorBox box = CatchErrorBoxes([] { ClickDraw(QStringLiteral("1e6000")); });
    QCOMPARE(box.shown, 1);
    QCOMPARE(box.text, QStringLiteral("Invalid floating point operation."));
    // Unlike 1e400, this entry fails between the text and the scan: the new text is there, yet no
    // row has been repainted.
    QCOMPARE(Picture(), textOnly);
    QCOMPARE(repaints.count(), 0);
}

void AppTest::whiteTextLeavesThePictureWhite()
{
    RunFontDialog([](TFontDialog *d) {
        ChooseText(Control(d, "ColorBox"), QStringLiteral("White"));
        d->accept();
    });
    QCOMPARE(Draw2D->Canvas.Font.Color, rotation::clWhite);
    ClickDraw(QStringLiteral("60"));
    // The scan copies pixels that are not white, and white text on a white picture gives it none,
    // so no red appears either.
    QCOMPARE(NonWhitePixels(Picture()).size(), 0u);
}

void AppTest::drawQueuedAtTheDrainRunsNested()
{
    ClickDraw(QStringLiteral("-10"));
    // Copies the surface part of the window as it stands after one complete run. Scanning that
    // copy once more models the outer run, which resumes its scan over the picture the nested run
    // has finished.
    rotation::TDrawingSurface expected = *Draw2D;
    rotation::TMatrix3 M;
    expected.RotationMatrix(M, rotation::DegreesToRadians(-10));
    NullHost host;
    rotation::ScanAndRotate(expected, M, host);

    QSignalSpy repaints(Draw2D->Image1, &TImage::Repainted);
    // The queued click waits until the "Draw" below processes pending events, after its text and
    // before its scan. A second "Draw" then runs there from start to end.
    QMetaObject::invokeMethod(Control_Panel->Button1, "click", Qt::QueuedConnection);
    ClickDraw(QStringLiteral("-10"));
    // the nested run's 500 rows, then the outer run's 500 over its picture
    QCOMPARE(repaints.count(), 1000);
    QCOMPARE(Picture(), rotation::qt::RasterToImage(expected.Bitmap));
}

void AppTest::closingTheDrawingWindowDuringDrawCompletesTheScan()
{
    QSignalSpy repaints(Draw2D->Image1, &TImage::Repainted);
    // The close arrives at the drain, before the first row. The scan still has to repaint all 500
    // rows with its window closed, and the program is marked as terminated without the handler
    // being cut short.
    QMetaObject::invokeMethod(Draw2D, "close", Qt::QueuedConnection);
    ClickDraw(QStringLiteral("60"));
    QCOMPARE(repaints.count(), 500);
    QVERIFY(Application->Terminated());
    // the loop ends at its next turn
    const auto safety = SafetyNet();
    Application->Run();
}

void AppTest::closingThePanelDuringDrawCompletesTheScan()
{
    QSignalSpy repaints(Draw2D->Image1, &TImage::Repainted);
    QMetaObject::invokeMethod(Control_Panel, "close", Qt::QueuedConnection);
    ClickDraw(QStringLiteral("60"));
    QCOMPARE(repaints.count(), 500);
    QVERIFY(!Control_Panel->isVisible());
    // Closing the panel merely hides it, so unlike the drawing window it does not end the program,
    // even in the middle of a "Draw".
    QVERIFY(!Application->Terminated());
}

void AppTest::fontQueuedAtTheDrainOpensBeforeTheScan()
{
    QSignalSpy repaints(Draw2D->Image1, &TImage::Repainted);
    // Stays at -1 if the chooser does not open, which tells that case from the expected 0
    // repaints.
    int repaintsWhenOpen = -1;
    QMetaObject::invokeMethod(Control_Panel->Button3, "click", Qt::QueuedConnection);
    WhileRunning(
        [&] {
            if (!Control_Panel->FontDialog1->isVisible())
                return false;
            // Read while the chooser is up, before it is accepted: 0 shows that the scan has not
            // begun and waits for the chooser to close.
            repaintsWhenOpen = repaints.count();
            ChooseText(Control(Control_Panel->FontDialog1, "ColorBox"), QStringLiteral("Blue"));
            Control_Panel->FontDialog1->accept();
            return true;
        },
        [] { ClickDraw(QStringLiteral("60")); });
    QCOMPARE(repaintsWhenOpen, 0);
    QCOMPARE(repaints.count(), 500);
    // the run that was under way still wrote in black; the new font is for the next
    QCOMPARE(Draw2D->Canvas.Font.Color, rotation::RGBToColor(0, 0, 255));
    const QImage img = Picture();
    // Searches the cell of the first text line, rows 278 to 377 from column 156 on, for one pure
    // black pixel. Blue text would leave none there.
    bool black = false;
    for (int x = 156; x < 400 && !black; ++x)
        for (int y = 278; y < 378 && !black; ++y)
            black = img.pixel(x, y) == qRgb(0, 0, 0);
    QVERIFY(black);
}

void AppTest::fontChooserStartsFromItsOwnFont()
{
    QString face, size, colour, script;
    // The starting values are ones the chooser must not show, so a control that was not read fails
    // the checks below.
    int style = -1;
    bool underline = true, strikeout = true;
    RunFontDialog([&](TFontDialog *d) {
        face = Control(d, "FaceBox")->currentText();
        size = Control(d, "SizeBox")->currentText();
        colour = Control(d, "ColorBox")->currentText();
        script = Control(d, "ScriptBox")->currentText();
        style = Control(d, "StyleBox")->currentIndex();
        underline = Control<QCheckBox>(d, "UnderlineBox")->isChecked();
        strikeout = Control<QCheckBox>(d, "StrikeOutBox")->isChecked();
        d->reject();
    });
    QCOMPARE(face, QStringLiteral("MS Sans Serif"));
    // The chooser's font is 11 pixels high, and the box shows points. At 96 dots per inch that is
    // 11 * 72 / 96 = 8.25, so about 8 points.
    QCOMPARE(size, QString::number(HeightToPoints(-11, ScreenDpi())));
    QCOMPARE(colour, QStringLiteral("Window Text"));
    QCOMPARE(script, QStringLiteral("Default"));
    QCOMPARE(style, 0);
    QVERIFY(!underline && !strikeout);
    // The chooser has a font of its own, apart from the text's font. Opening and cancelling it
    // must not carry one over to the other.
    QCOMPARE(QString::fromStdString(Draw2D->Canvas.Font.Name), QStringLiteral("Times New Roman"));
}

// An empty string or 0 among the inputs leaves that control untouched. Style is an index into the
// style box, where 2 is bold and 3 bold italic. The wanted charsets are 1 for the default, 238 for
// Central European and 204 for Cyrillic.
void AppTest::confirmedChoice_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("effects");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("wantFace");
    QTest::addColumn<bool>("wantBold");
    QTest::addColumn<bool>("wantItalic");
    QTest::addColumn<int>("wantCharset");
    QTest::addColumn<uint>("wantColour");
    // Qt Test checks the type of each value against its column, and the colour column is declared
    // as uint, hence the conversions here and in the Maroon row.
    const uint windowText = rotation::clWindowText;
    QTest::newRow("nothing changed") << "" << 0 << 0 << false << "" << "" << "MS Sans Serif" << false << false
                                     << 1 << windowText;
    QTest::newRow("72 points") << "" << 72 << 0 << false << "" << "" << "MS Sans Serif" << false << false << 1
                               << windowText;
    QTest::newRow("bold italic") << "" << 0 << 3 << false << "" << "" << "MS Sans Serif" << true << true << 1
                                 << windowText;
    QTest::newRow("bold only") << "" << 0 << 2 << false << "" << "" << "MS Sans Serif" << true << false << 1
                               << windowText;
    QTest::newRow("underline and strike-out") << "" << 0 << 0 << true << "" << "" << "MS Sans Serif" << false
                                              << false << 1 << windowText;
    QTest::newRow("colour taken when changed") << "" << 0 << 0 << false << "Maroon" << "" << "MS Sans Serif"
                                               << false << false << 1 << uint(rotation::RGBToColor(128, 0, 0));
    QTest::newRow("script taken when changed") << "" << 0 << 0 << false << "" << "Central European"
                                               << "MS Sans Serif" << false << false << 238 << windowText;
    QTest::newRow("face and script") << "Liberation Serif" << 0 << 0 << false << "" << "Cyrillic"
                                     << "Liberation Serif" << false << false << 204 << windowText;
}

void AppTest::confirmedChoice()
{
    QFETCH(QString, face);
    QFETCH(int, points);
    QFETCH(int, style);
    QFETCH(bool, effects);
    QFETCH(QString, colour);
    QFETCH(QString, script);
    QFETCH(QString, wantFace);
    QFETCH(bool, wantBold);
    QFETCH(bool, wantItalic);
    QFETCH(int, wantCharset);
    QFETCH(uint, wantColour);

    const QImage before = Picture();
    RunFontDialog([&](TFontDialog *d) {
        if (!face.isEmpty())
            ChooseText(Control(d, "FaceBox"), face);
        if (points)
            Control(d, "SizeBox")->setEditText(QString::number(points));
        Control(d, "StyleBox")->setCurrentIndex(style);
        Control<QCheckBox>(d, "UnderlineBox")->setChecked(effects);
        Control<QCheckBox>(d, "StrikeOutBox")->setChecked(effects);
        if (!colour.isEmpty())
            ChooseText(Control(d, "ColorBox"), colour);
        if (!script.isEmpty())
            ChooseText(Control(d, "ScriptBox"), script);
        // Goes through the real OK button, where other tests call accept() directly, so the
        // button's connection is covered as well.
        QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    const rotation::TFontDesc &f = Draw2D->Canvas.Font;
    QCOMPARE(QString::fromStdString(f.Name), wantFace);
    // With no size chosen, the box still holds the original height converted to whole points. The
    // expected height takes the same way there and back, so that rounding does not show up as a
    // difference.
    QCOMPARE(f.Height, PointsToHeight(points ? points : HeightToPoints(-11, ScreenDpi()), ScreenDpi()));
    QCOMPARE(f.Bold, wantBold);
    QCOMPARE(f.Italic, wantItalic);
    QCOMPARE(f.Underline, effects);
    QCOMPARE(f.StrikeOut, effects);
    QCOMPARE(int(f.Charset), wantCharset);
    QCOMPARE(uint(f.Color), wantColour);
    QVERIFY(f == Control_Panel->FontDialog1->Font); // a copy of the chooser's font
    QCOMPARE(Picture(), before);                   // nothing shows until "Draw"
}

void AppTest::cancelledChoiceChangesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "cancel";
    QTest::newRow("Escape key") << "escape";
    QTest::newRow("close box") << "close";
}

void AppTest::cancelledChoiceChangesNothing()
{
    QFETCH(QString, how);
    // These are copies, taken before the chooser opens, so they keep the old values whatever the
    // dialog does to the originals.
    const rotation::TFontDesc textFont = Draw2D->Canvas.Font;
    const rotation::TFontDesc dialogFont = Control_Panel->FontDialog1->Font;
    RunFontDialog([&](TFontDialog *d) {
        // The size and colour are changed before cancelling, so that there is something to throw
        // away.
        Control(d, "SizeBox")->setEditText(QStringLiteral("72"));
        ChooseText(Control(d, "ColorBox"), QStringLiteral("White"));
        if (how == QLatin1String("cancel"))
            QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(d, Qt::Key_Escape);
        else
            d->close();
    });
    QVERIFY(Draw2D->Canvas.Font == textFont);
    QVERIFY(Control_Panel->FontDialog1->Font == dialogFont);
}

void AppTest::nextChooserStartsFromTheLastChoice()
{
    // The first chooser is accepted and the second just read and rejected: the second has to open
    // with what the first one stored, not with the font the program started with.
    RunFontDialog([](TFontDialog *d) {
        Control(d, "SizeBox")->setEditText(QStringLiteral("72"));
        ChooseText(Control(d, "ColorBox"), QStringLiteral("Teal"));
        d->accept();
    });
    QString size, colour;
    RunFontDialog([&](TFontDialog *d) {
        size = Control(d, "SizeBox")->currentText();
        colour = Control(d, "ColorBox")->currentText();
        d->reject();
    });
    QCOMPARE(size, QStringLiteral("72"));
    QCOMPARE(colour, QStringLiteral("Teal"));
}

void AppTest::scriptStaysWhenTheFaceChanges_data()
{
    QTest::addColumn<QString>("firstFace");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("secondFace"); // empty: one that lacks the script
    QTest::addColumn<QString>("wantScript");
    QTest::addColumn<int>("wantCharset");
    QTest::newRow("Central European, then another face")
        << "Liberation Sans" << "Central European" << "Liberation Serif" << "Central European" << 238;
    QTest::newRow("Cyrillic, then another face with it")
        << "Liberation Sans" << "Cyrillic" << "Liberation Mono" << "Cyrillic" << 204;
    QTest::newRow("Greek, then back to the first face")
        << "Liberation Serif" << "Greek" << "Liberation Sans" << "Greek" << 161;
    QTest::newRow("Cyrillic, then a face without it: its first script")
        << "Liberation Sans" << "Cyrillic" << "" << "Western" << 0;
    QTest::newRow("no script chosen: the default stays")
        << "Liberation Sans" << "" << "Liberation Serif" << "Default" << 1;
}

void AppTest::scriptStaysWhenTheFaceChanges()
{
    QFETCH(QString, firstFace);
    QFETCH(QString, script);
    QFETCH(QString, secondFace);
    QFETCH(QString, wantScript);
    QFETCH(int, wantCharset);
    if (secondFace.isEmpty()) {
        // Finds an installed face without Cyrillic, since which ones exist depends on the machine.
        // Families that list no writing systems are passed over, and if several qualify the last
        // one is used.
        for (const QString &family : QFontDatabase::families())
            if (!QFontDatabase::writingSystems(family).contains(QFontDatabase::Cyrillic) &&
                !QFontDatabase::writingSystems(family).isEmpty())
                secondFace = family;
        if (secondFace.isEmpty())
            QSKIP("every installed face has Cyrillic");
    }
    QString shown;
    RunFontDialog([&](TFontDialog *d) {
        ChooseText(Control(d, "FaceBox"), firstFace);
        if (!script.isEmpty())
            ChooseText(Control(d, "ScriptBox"), script);
        // The order matters: the script is picked while the first face is selected, and the change
        // of face comes after it. The box must then keep the script if the new face has it, or
        // fall back to the face's first one.
        ChooseText(Control(d, "FaceBox"), secondFace);
        shown = Control(d, "ScriptBox")->currentText();
        d->accept();
    });
    QCOMPARE(shown, wantScript);
    // the face changed: the script shown is the character set taken
    QCOMPARE(int(Draw2D->Canvas.Font.Charset), wantCharset);
}

// The last column tells whether the sample fits its box at the chosen size. Where it is false, the
// sample has to be scaled down and the test asks instead that it fill most of the box.
void AppTest::sampleShowsTheWholeText_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("lines"); // underline and strike-out
    QTest::addColumn<bool>("asChosen"); // small enough to be shown at its size
    QTest::newRow("8 points") << "Liberation Serif" << 8 << 0 << false << true;
    QTest::newRow("12 points, underlined") << "Liberation Sans" << 12 << 0 << true << true;
    QTest::newRow("72 points") << "Liberation Sans" << 72 << 0 << false << false;
    QTest::newRow("72 points, bold italic") << "Liberation Serif" << 72 << 3 << true << false;
    QTest::newRow("200 points, monospaced") << "Liberation Mono" << 200 << 0 << false << false;
    QTest::newRow("the largest size") << "Liberation Serif" << 1638 << 1 << true << false;
}

// Whatever the size, the sample shows all of its text: no ink on the edge of
// the box, as much as the chosen size where it fits, and large where not.
void AppTest::sampleShowsTheWholeText()
{
    QFETCH(QString, face);
    QFETCH(int, points);
    QFETCH(int, style);
    QFETCH(bool, lines);
    QFETCH(bool, asChosen);
    QImage shot;
    QRect inside;
    RunFontDialog([&](TFontDialog *d) {
        ChooseText(Control(d, "FaceBox"), face);
        Control(d, "SizeBox")->setEditText(QString::number(points));
        Control(d, "StyleBox")->setCurrentIndex(style);
        Control<QCheckBox>(d, "UnderlineBox")->setChecked(lines);
        Control<QCheckBox>(d, "StrikeOutBox")->setChecked(lines);
        // Grabbed while the dialog is open, because rejecting it ends the interaction. The image
        // is in device pixels while contentsRect() is in logical ones, so the two have to be
        // brought to one scale below.
        shot = Control<TFontSample>(d, "Sample")->grab().toImage().convertToFormat(QImage::Format_RGB32);
        inside = Control<TFontSample>(d, "Sample")->contentsRect();
        d->reject();
    });
    QVERIFY(!shot.isNull());
    // in the grab's own pixels (twice as many each way at a ratio of 2),
    // less the first pixel inside the frame, which its line may shade
    const int ratio = qRound(shot.devicePixelRatio());
    // For example, a box at (1, 1) of 300 x 60 becomes (2, 2) of 600 x 120 at ratio 2, and without
    // its outermost logical pixel (4, 4) of 596 x 116.
    inside = QRect(inside.topLeft() * ratio, inside.size() * ratio).adjusted(ratio, ratio, -ratio, -ratio);
    // the box's own background: most of it
    QHash<QRgb, int> colours;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++colours[shot.pixel(x, y)];
    // The most frequent colour is taken as the background, so the test does not depend on the
    // style or palette in use.
    const QRgb background = std::max_element(colours.constKeyValueBegin(), colours.constKeyValueEnd(),
                                             [](auto a, auto b) { return a.second < b.second; })
                                ->first;
    QRect ink;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (shot.pixel(x, y) != background)
                ink |= QRect(x, y, 1, 1);
    QVERIFY2(!ink.isEmpty(), "no sample shown");
    const QString where = QStringLiteral("ink %1,%2 %3x%4 in %5,%6 %7x%8")
                              .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                              .arg(inside.x()).arg(inside.y()).arg(inside.width()).arg(inside.height());
    // The comparisons are strict: ink on the outermost row or column could belong to a glyph that
    // goes on beyond it and was cut off.
    QVERIFY2(ink.left() > inside.left() && ink.right() < inside.right() && ink.top() > inside.top() &&
                 ink.bottom() < inside.bottom(),
             qPrintable(where));
    QFont chosen(face);
    // PointsToHeight gives a negative height here, and setPixelSize() needs a positive number,
    // hence the minus sign.
    chosen.setPixelSize(-PointsToHeight(points, ScreenDpi()));
    const int chosenWidth = QFontMetrics(chosen).horizontalAdvance(TFontSample::Text()) * ratio;
    // Ink is not exactly as wide as the text's advance, because glyphs have side bearings, so an
    // eighth is allowed: with an advance of 160 pixels the ink may be 140 to 180 wide. Rows of
    // this kind use the plain style, as the font measured here does.
    if (asChosen)
        QVERIFY2(qAbs(ink.width() - chosenWidth) <= chosenWidth / 8, qPrintable(where));
    else // made smaller to fit, but filling the box one way or the other
        QVERIFY2(ink.width() < chosenWidth &&
                     (ink.width() > inside.width() * 3 / 4 || ink.height() > inside.height() * 3 / 4),
                 qPrintable(where));
}

void AppTest::centredOver_data()
{
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("want");
    // Centred means 400 + (200 - 100) / 2 = 450 across and 300 + (100 - 60) / 2 = 320 down.
    QTest::newRow("room all round: centred") << QRect(400, 300, 200, 100) << QSize(100, 60)
                                             << QRect(450, 320, 100, 60);
    // Centring would put the left edge at 16 + (187 - 297) / 2 = -39 and the top above the screen
    // as well, so both are moved to 0.
    QTest::newRow("owner at the top-left corner")
        << QRect(16, 42, 187, 173) << QSize(297, 372) << QRect(0, 0, 297, 372);
    // Centring gives 812 across and 634 down, which would run off the 1024 x 768 screen. The
    // position is pulled back to 1024 - 300 = 724 and 768 - 200 = 568.
    QTest::newRow("owner at the bottom-right corner")
        << QRect(900, 700, 124, 68) << QSize(300, 200) << QRect(724, 568, 300, 200);
    QTest::newRow("centred across, moved down")
        << QRect(400, 10, 200, 100) << QSize(100, 300) << QRect(450, 0, 100, 300);
    // When the window cannot fit, the left and top limits win over the right and bottom ones;
    // otherwise the corner would go to 1024 - 2000 = -976.
    QTest::newRow("larger than the screen: its top-left corner shown")
        << QRect(400, 300, 200, 100) << QSize(2000, 1000) << QRect(0, 0, 2000, 1000);
}

void AppTest::centredOver()
{
    QFETCH(QRect, owner);
    QFETCH(QSize, size);
    QFETCH(QRect, want);
    QCOMPARE(CentredOver(owner, size, QRect(0, 0, 1024, 768)), want);
}

void AppTest::chooserOpensOverThePanelOnTheScreen_data()
{
    QTest::addColumn<QPoint>("panelAt");
    QTest::newRow("panel where it starts") << QPoint(16, 42);
    QTest::newRow("panel in the middle") << QPoint(300, 300);
    QTest::newRow("panel at the bottom right") << QPoint(600, 600);
}

void AppTest::chooserOpensOverThePanelOnTheScreen()
{
    QFETCH(QPoint, panelAt);
    Control_Panel->SetTop(panelAt.y());
    Control_Panel->SetLeft(panelAt.x());
    // A move may be confirmed through the event loop, so the test waits for the panel to arrive
    // before it takes the panel's position as the reference.
    QTRY_COMPARE(Control_Panel->frameGeometry().topLeft(), panelAt);
    const QRect panel = Control_Panel->frameGeometry();
    const QRect screen = Control_Panel->screen()->availableGeometry();
    QRect opened;
    RunFontDialog([&](TFontDialog *d) {
        // placed once more if its frame shows only once it is shown
        (void)QTest::qWaitFor([&] { return screen.contains(d->frameGeometry()); }, 2000);
        // A wait that ran out is not reported where it happens; the checks after the dialog then
        // fail and print the geometry recorded here.
        opened = d->frameGeometry();
        d->reject();
    });
    const QString where = QStringLiteral("%1,%2 %3x%4").arg(opened.x()).arg(opened.y()).arg(opened.width()).arg(opened.height());
    QVERIFY2(screen.contains(opened), qPrintable(where));
    QVERIFY2(opened.width() > panel.width() && opened.height() > panel.height(), qPrintable(where));
    // centred on the panel, or as near as the screen's edge lets it
    const QPoint off = opened.center() - panel.center();
    // One pixel of difference is allowed because halving odd sizes rounds. A larger offset passes
    // only where the chooser touches the screen's edge in that direction.
    QVERIFY2(qAbs(off.x()) <= 1 || opened.left() == screen.left() || opened.right() == screen.right(),
             qPrintable(where));
    QVERIFY2(qAbs(off.y()) <= 1 || opened.top() == screen.top() || opened.bottom() == screen.bottom(),
             qPrintable(where));
}

// The strings are the names RunChildScenario compares with. "exit-at-drain" has no comparison of
// its own there: it is handled by the final else, where any unknown name would end up too.
void AppTest::exitEndsTheProcessAtOnce_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::newRow("from the panel") << "exit";
    QTest::newRow("queued at the drain of a Draw") << "exit-at-drain";
    QTest::newRow("Font, then Exit, queued at the drain") << "font-then-exit";
    QTest::newRow("Exit queued before the font chooser") << "exit-before-font";
    QTest::newRow("drawing window closed during a Draw") << "close-during-draw";
}

// "Exit" ends the process, so it runs in a child: this same test program,
// started with ROTATION_TEST_CHILD naming the scenario (see main below).
void AppTest::exitEndsTheProcessAtOnce()
{
    QFETCH(QString, scenario);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ROTATION_TEST_CHILD"), scenario);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    // Started without arguments: the scenario travels in the environment, which keeps it away from
    // Qt Test's own command line.
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    // An "Exit" that fails to end the process lets the scenario run to its end, which returns 3,
    // so 0 already tells the two apart.
    QCOMPARE(child.exitCode(), 0);
    // The one scenario that does not use "Exit". It is expected to run to its end and return 0, so
    // the checks below do not apply to it.
    if (scenario == QLatin1String("close-during-draw")) {
        // the scan completes, then the event loop ends the program
        QVERIFY2(out.contains(QLatin1String("rows 500")), qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("loop ended")), qPrintable(out));
        return;
    }
    QVERIFY2(out.contains(QLatin1String("drawing window hidden")), qPrintable(out));
    // Matches the word anywhere in the child's output. It stands for the watcher's "close event
    // on" lines, so a new message in the child that contained this word would fail the test.
    QVERIFY2(!out.contains(QLatin1String("close")), qPrintable(out));
    // With "Font" queued ahead of "Exit", the chooser may come up and "Exit" then runs inside its
    // loop. In the other scenarios the process must be gone before a chooser can open.
    QVERIFY2(!out.contains(QLatin1String("font chooser opened")) || scenario == QLatin1String("font-then-exit"),
             qPrintable(out));
    QVERIFY2(!out.contains(QLatin1String("pending event handled")), qPrintable(out));
    QVERIFY2(!out.contains(QLatin1String("returned")), qPrintable(out));
}


void AppTest::displayCopyFollowsTheRasterAtAnyWidth()
{
    // Widths around the four-pixel blocks of the comparison and conversion,
    // random writes (some of them the colour already there), then a sync:
    // the display copy is the raster again, and the area returned holds
    // every pixel that changed on screen.
    std::mt19937 random(20261215);
    // The generator's seed is fixed, so the same writes are made on every run and a failure can be
    // repeated.
    for (const int width : {1, 2, 3, 5, 6, 7, 9, 13, 37, 500}) {
        rotation::TDrawingSurface surface;
        surface.SetDrawingSize(width, 9);
        surface.ClearImage(255, 255, 255);
        TDisplayCopy display(surface);
        // The first call has nothing to compare with and so reports the whole surface as changed.
        QVERIFY(display.Sync() == QRegion(0, 0, width, 9));
        for (int round = 0; round < 40; ++round) {
            // A deep copy, because the next Sync() changes the image and the old pixels are needed
            // to see what differs.
            const QImage shown = display.Image().copy();
            // Zero is a possible count, so some rounds sync with nothing written.
            const int writes = std::uniform_int_distribution<int>(0, 12)(random);
            for (int i = 0; i < writes; ++i) {
                const int x = std::uniform_int_distribution<int>(0, width - 1)(random);
                const int y = std::uniform_int_distribution<int>(0, 8)(random);
                // More than a third of the values are 255, so on the narrow surfaces a pixel is
                // often given the colour it already has. Such a write changes nothing on screen.
                const std::uint8_t v = static_cast<std::uint8_t>(random() % 3 == 0 ? 255 : random());
                surface.PutPixelRGB(rotation::TPoint{x, y}, v, static_cast<std::uint8_t>(v / 2), 255);
            }
            const QRegion changed = display.Sync();
            const QImage now = display.Image();
            QCOMPARE(now, rotation::qt::RasterToImage(surface.Bitmap));
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < width; ++x)
                    if (now.pixel(x, y) != shown.pixel(x, y))
                        QVERIFY2(changed.contains(QPoint(x, y)),
                                 qPrintable(QStringLiteral("width %1: %2,%3").arg(width).arg(x).arg(y)));
            QVERIFY(display.Sync().isEmpty()); // nothing written since
        }
    }
}

void AppTest::manyDrawsQueuedBeforeADrainAllRun()
{
    QSignalSpy repaints(Draw2D->Image1, &TImage::Repainted);
    for (int i = 0; i < 5; ++i)
        QMetaObject::invokeMethod(Control_Panel->Button1, "click", Qt::QueuedConnection);
    const ErrorBox box = CatchErrorBoxes([] { ClickDraw(QStringLiteral("60")); });
    // None of the nested runs may end in an error box. The spy was connected before the clicks
    // were queued, so it counts the rows of all six runs, 3000 in total.
    QCOMPARE(box.shown, 0);
    // each queued click ran a whole nested "Draw" at the drain of the one before
    QCOMPARE(repaints.count(), 6 * 500);
    // After all the nesting the control's own copy must have caught up with the raster, with no
    // further event processing.
    QCOMPARE(Draw2D->Image1->DisplayCopy(), Picture());
}

// The first two causes are typed into the entry. The words "window" and "row" are not angles but
// select a direct call in the test: a world window of zero width, from 1.0 to 1.0, and a pixel on
// row -1.
void AppTest::errorsLeaveTheProgramReady_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("text");
    QTest::newRow("overflow") << "1e400" << "Floating point overflow.";
    QTest::newRow("invalid operation") << "1e6000" << "Invalid floating point operation.";
    QTest::newRow("division by zero") << "window" << "Floating point division by zero.";
    QTest::newRow("scan line") << "row" << "Scan line index out of range.";
}

// After any error the floating-point state is clean, the next "Draw" gives
// the normal picture, and the windows respond.
void AppTest::errorsLeaveTheProgramReady()
{
    QFETCH(QString, cause);
    QFETCH(QString, text);
    ClickDraw(QStringLiteral("60"));
    const QImage normal = Picture();

    const ErrorBox box = CatchErrorBoxes([&] {
        // Direct calls have no event handler around them, so Guard() does the reporting: it turns
        // the exception into the error box this test waits for.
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
    // Types the angle key by key, where ClickDraw sets the text directly, to show that the entry
    // still takes keyboard input after the error.
    QTest::keyClicks(Control_Panel->Edit1, QStringLiteral("60"));
    QCOMPARE(Control_Panel->Edit1->text(), QStringLiteral("60"));
    QTest::mouseClick(Control_Panel->Button1, Qt::LeftButton);
    QCOMPARE(Picture(), normal);
}

void AppTest::entriesAtTheEdges_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("sameAs"); // the entry giving the same picture, or
    QTest::addColumn<QString>("error");  // the error box's text
    QTest::newRow("a megabyte of digits") << QString(1 << 20, QLatin1Char('7')) << "" << "Floating point overflow.";
    QTest::newRow("a megabyte of zeros, then 5") << QString(1 << 20, QLatin1Char('0')) + "5" << "5" << "";
    // The literal is split so that "\0" and the digit after it are not read as one octal escape.
    // The length 3 is passed because the NUL would otherwise end the string after the 6.
    QTest::newRow("NUL stops the number") << QString::fromLatin1("6\0" "0", 3) << "6" << "";
    QTest::newRow("control characters") << QStringLiteral("\x01\x02 60") << "0" << "";
    QTest::newRow("non-Latin text") << QStringLiteral("\u516d\u5341") << "0" << "";
    QTest::newRow("digits after non-Latin text") << QStringLiteral("12\u00b0") << "12" << "";
    // An exponent too long for any integer type must not wrap round to a small one: upwards it
    // counts as infinite, like 1e6000, and downwards it gives 0.
    QTest::newRow("exponent of 50 digits") << "1e" + QString(50, QLatin1Char('9')) << ""
                                           << "Invalid floating point operation.";
    QTest::newRow("negative exponent of 50 digits") << "1e-" + QString(50, QLatin1Char('9')) << "0" << "";
}

void AppTest::entriesAtTheEdges()
{
    QFETCH(QString, entry);
    QFETCH(QString, sameAs);
    QFETCH(QString, error);
    QImage expected;
    if (!sameAs.isEmpty()) {
        ClickDraw(sameAs);
        expected = Picture();
        // Replaces the expected picture with a different one, so that an entry which drew nothing
        // could not pass by leaving the old picture in place.
        ClickDraw(QStringLiteral("-10"));
    }
    const ErrorBox box = CatchErrorBoxes([&] { ClickDraw(entry); });
    // A QLineEdit holds 32767 characters by default, far fewer than the 1048576 digits of the
    // longest entry, so the panel has to allow more.
    QCOMPARE(Control_Panel->Edit1->text().size(), entry.size()); // nothing cut off
    if (!error.isEmpty()) {
        QCOMPARE(box.shown, 1);
        QCOMPARE(box.text, error);
    } else {
        QCOMPARE(box.shown, 0);
        QCOMPARE(Picture(), expected);
    }
}

void AppTest::commandLine_data()
{
    using A = TCommandLine::TAction;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("showState");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("platform");
    const int none = Qt::WindowNoState, min = Qt::WindowMinimized, max = Qt::WindowMaximized;
    // Starts a row with its name and arguments and returns the row itself, so that the five
    // expected values can be streamed onto it in column order.
    auto row = [](const char *name, const QStringList &args) -> QTestData & {
        return QTest::newRow(name) << args;
    };
    row("no arguments", {}) << int(A::Run) << "" << none << "" << "";
    row("-iconic", {"-iconic"}) << int(A::Run) << "" << min << "" << "";
    row("-maximized", {"-maximized"}) << int(A::Run) << "" << max << "" << "";
    row("--iconic, two dashes", {"--iconic"}) << int(A::Run) << "" << min << "" << "";
    row("-iconic -maximized: the last counts", {"-iconic", "-maximized"}) << int(A::Run) << "" << max << "" << "";
    row("-maximized -iconic: the last counts", {"-maximized", "-iconic"}) << int(A::Run) << "" << min << "" << "";
    row("-display NAME", {"-display", ":3"}) << int(A::Run) << "" << none << ":3" << "";
    row("--display=NAME", {"--display=:3.1"}) << int(A::Run) << "" << none << ":3.1" << "";
    row("Qt's options pass", {"-platform", "offscreen", "-style", "fusion", "-reverse", "-iconic"})
        << int(A::Run) << "" << min << "" << "offscreen";
    row("-h", {"-h"}) << int(A::Help) << "" << none << "" << "";
    row("--help among others", {"-iconic", "--help"}) << int(A::Help) << "" << none << "" << "";
    row("--version", {"--version"}) << int(A::Version) << "" << none << "" << "";
    row("unknown long option", {"--bogus"}) << int(A::UsageError) << "unknown option '--bogus'" << none << ""
                                            << "";
    row("unknown option, one dash", {"-x"}) << int(A::UsageError) << "unknown option '-x'" << none << "" << "";
    row("no abbreviations", {"-ico"}) << int(A::UsageError) << "unknown option '-ico'" << none << "" << "";
    row("-iconic is not -i -c -o ...", {"-ic"}) << int(A::UsageError) << "unknown option '-ic'" << none << ""
                                                << "";
    // Arguments are taken from left to right and the first bad one decides, so a --help that comes
    // after it is not reached.
    row("unknown option before --help", {"--bogus", "--help"})
        << int(A::UsageError) << "unknown option '--bogus'" << none << "" << "";
    row("missing value", {"-display"}) << int(A::UsageError) << "missing value after '-display'" << none << ""
                                       << "";
    row("value on a flag", {"-iconic=yes"}) << int(A::UsageError) << "unexpected value after '-iconic'" << none
                                            << "" << "";
    row("stray argument", {"picture.png"}) << int(A::UsageError) << "unexpected argument 'picture.png'" << none
                                           << "" << "";
    row("-- ends the options", {"--", "-iconic"})
        << int(A::UsageError) << "unexpected argument '-iconic'" << none << "" << "";
}

void AppTest::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, error);
    QFETCH(int, showState);
    QFETCH(QString, display);
    QFETCH(QString, platform);
    // The program's own path goes first, as in argv, and is not parsed as an argument: the row
    // without arguments expects a plain run.
    const TCommandLine line = ParseCommandLine(QStringList{QStringLiteral("/usr/bin/rotation")} + arguments);
    QCOMPARE(int(line.Action), action);
    QCOMPARE(line.Error, error);
    QCOMPARE(int(line.ShowState), showState);
    QCOMPARE(line.Display, display);
    QCOMPARE(line.Platform, platform);
}

// In these rows xcb is asked for just when the session is Wayland and neither -platform nor
// QT_QPA_PLATFORM names a platform. The wayland column describes the session, not the choice, so
// it stays true even where the user has picked xcb.
void AppTest::windowSystemChoice_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("askFor");
    QTest::addColumn<bool>("usesX");
    QTest::addColumn<QString>("display");
    QTest::addColumn<bool>("wayland");
    QTest::newRow("X session") << QStringList{"DISPLAY=:1", "XDG_SESSION_TYPE=x11"} << QStringList{} << ""
                               << true << ":1" << false;
    QTest::newRow("no display at all") << QStringList{} << QStringList{} << "" << true << "" << false;
    QTest::newRow("-display wins over DISPLAY") << QStringList{"DISPLAY=:1"} << QStringList{"-display", ":2"}
                                                << "" << true << ":2" << false;
    QTest::newRow("Wayland session: X asked for")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"} << QStringList{} << "xcb" << true << ":0" << true;
    QTest::newRow("Wayland told by the session type")
        << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=:0"} << QStringList{} << "xcb" << true << ":0" << true;
    QTest::newRow("Wayland without XWayland")
        << QStringList{"WAYLAND_DISPLAY=wayland-0"} << QStringList{} << "xcb" << true << "" << true;
    QTest::newRow("QT_QPA_PLATFORM=wayland is kept")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=wayland"} << QStringList{} << "" << false << ""
        << true;
    QTest::newRow("QT_QPA_PLATFORM=offscreen needs no display")
        << QStringList{"QT_QPA_PLATFORM=offscreen"} << QStringList{} << "" << false << "" << false;
    QTest::newRow("QT_QPA_PLATFORM=xcb in a Wayland session")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=xcb", "DISPLAY=:0"} << QStringList{} << ""
        << true << ":0" << true;
    QTest::newRow("-platform wins over QT_QPA_PLATFORM")
        << QStringList{"QT_QPA_PLATFORM=xcb"} << QStringList{"-platform", "offscreen"} << "" << false << ""
        << false;
    QTest::newRow("-platform xcb in a Wayland session")
        << QStringList{"WAYLAND_DISPLAY=wayland-0"} << QStringList{"-platform", "xcb"} << "" << true << "" << true;
    // A list is not treated as X even though xcb comes first in it: which entry Qt will settle on
    // is not known yet, so no display is named.
    QTest::newRow("a list lets Qt fall back by itself")
        << QStringList{"QT_QPA_PLATFORM=xcb;offscreen"} << QStringList{} << "" << false << "" << false;
    QTest::newRow("xcb with plugin arguments")
        << QStringList{"QT_QPA_PLATFORM=xcb:nomitshm", "DISPLAY=:5"} << QStringList{} << "" << true << ":5" << false;
}

void AppTest::windowSystemChoice()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(QString, askFor);
    QFETCH(bool, usesX);
    QFETCH(QString, display);
    QFETCH(bool, wayland);
    // Built from the row alone, so the variables of the session that runs the tests have no
    // influence.
    QProcessEnvironment env;
    // Splits at the first "=" and keeps any later ones in the value.
    for (const QString &e : environment)
        env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
    const TCommandLine line = ParseCommandLine(QStringList{QStringLiteral("rotation")} + arguments);
    const TWindowSystem s = ChooseWindowSystem(line, env);
    QCOMPARE(QString::fromLatin1(s.AskFor), askFor);
    QCOMPARE(s.UsesX, usesX);
    QCOMPARE(s.Display, display);
    QCOMPARE(s.WaylandSession, wayland);
}

namespace {

// The child side of exitEndsTheProcessAtOnce: reports what it sees on
// standard output; reaching the end of a scenario is a failure.
int RunChildScenario(const QString &scenario)
{
    // Prints a close event on either window, but a hide event for the drawing window alone, since
    // that is the trace "Exit" is expected to leave.
    struct Watcher : QObject {
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Close)
                std::printf("close event on %s\n", qPrintable(o->objectName()));
            if (e->type() == QEvent::Hide && o == Draw2D)
                std::printf("drawing window hidden\n");
            // Standard output is a pipe here and so is buffered in blocks. Flushing after each
            // event gets the lines to the parent however the process ends.
            std::fflush(stdout);
            return false;
        }
    } watcher;
    TApplication application;
    CreateProgramWindows();
    Draw2D->installEventFilter(&watcher);
    Control_Panel->installEventFilter(&watcher);
    // Queues a message that is printed only if the event queue is processed again. In each
    // scenario it is still pending when "Exit" runs, so its line in the output means that "Exit"
    // returned to an event loop.
    auto queueWitness = [] {
        QMetaObject::invokeMethod(
            qApp, [] { std::printf("pending event handled\n"); }, Qt::QueuedConnection);
    };
    QTimer fontWatch;
    // Polls every millisecond and so also runs inside the chooser's own event loop. The panel
    // pointer is tested first because the timer outlives the windows in the close scenario.
    QObject::connect(&fontWatch, &QTimer::timeout, [] {
        if (Control_Panel && Control_Panel->FontDialog1->isVisible()) {
            std::printf("font chooser opened\n");
            std::fflush(stdout);
        }
    });
    fontWatch.start(1);
    if (scenario == QLatin1String("exit")) {
        queueWitness();
        // Delivered directly, not queued, so the witness posted just before it is still waiting
        // when the handler runs.
        QTest::mouseClick(Control_Panel->Button2, Qt::LeftButton);
    } else if (scenario == QLatin1String("font-then-exit")) {
        // Queued in this order, "Font" runs first at the drain and opens its modal loop; the click
        // on "Exit" is then handled inside that loop, with a "Draw" and a chooser still under way.
        QMetaObject::invokeMethod(Control_Panel->Button3, "click", Qt::QueuedConnection);
        QMetaObject::invokeMethod(Control_Panel->Button2, "click", Qt::QueuedConnection);
        queueWitness();
        ClickDraw(QStringLiteral("60"));
    } else if (scenario == QLatin1String("exit-before-font")) {
        // The reverse order: "Exit" runs first and must end the process before the queued "Font"
        // has its turn.
        QMetaObject::invokeMethod(Control_Panel->Button2, "click", Qt::QueuedConnection);
        QMetaObject::invokeMethod(Control_Panel->Button3, "click", Qt::QueuedConnection);
        ClickDraw(QStringLiteral("60"));
    } else if (scenario == QLatin1String("close-during-draw")) {
        QMetaObject::invokeMethod(Draw2D, "close", Qt::QueuedConnection);
        QSignalSpy repaints(Draw2D->Image1, &TImage::Repainted);
        ClickDraw(QStringLiteral("60"));
        std::printf("rows %d\n", int(repaints.count()));
        // The drawing window was closed during the scan, so this loop has to end by itself at its
        // next turn.
        Application->Run();
        std::printf("loop ended\n");
        // The windows go before the application object, which is destroyed on return; cleanup()
        // keeps the same order.
        DestroyProgramWindows();
        return 0;
    } else {
        // queued behind the click on "Exit", so pending when "Exit" runs
        QMetaObject::invokeMethod(Control_Panel->Button2, "click", Qt::QueuedConnection);
        queueWitness();
        ClickDraw(QStringLiteral("60"));
    }
    std::printf("returned\n");
    // Reached when "Exit" did not end the process. The non-zero code and the line above let the
    // parent see it in two ways.
    return 3;
}

} // namespace

int main(int argc, char **argv)
{
    TGuardedQApplication app(argc, argv);
    // Decided before any test object exists: a child process runs its one scenario and returns
    // that code, without starting the test run, which would in turn start children.
    const QString scenario = qEnvironmentVariable("ROTATION_TEST_CHILD");
    if (!scenario.isEmpty())
        return RunChildScenario(scenario);
    AppTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "app_test.moc"
