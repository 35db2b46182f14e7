// "Draw": the copy it builds for a few angles, entries at the edges, and the
// events queued while it runs (nested "Draw"s, closing, "Font").
#include "apptest.h"
#include "core/forwardscan.h"
#include "entries.h"
#include "fakehost.h"

using namespace apptest;
using rotation::testing::TEntryOutcome;

namespace {

// Where the program's own mapping sends a pixel at the given angle.
QPoint ImageOf(int x, int y, double degrees)
{
    // Takes the pixel to world coordinates, through the matrix and back with Draw2D's own
    // functions, so that expected positions round just as the program's do. The result is not
    // checked against the picture's bounds here.
    rotation::TMatrix3 M;
    Draw2D->RotationMatrix(M, rotation::DegreesToRadians(degrees));
    rotation::TVector3 t;
    Draw2D->VectorTimesMatrix(rotation::TVector3{Draw2D->PixelToWorldX(x), Draw2D->PixelToWorldY(y), 0}, M, t);
    return QPoint(Draw2D->WorldToPixelX(t.x), Draw2D->WorldToPixelY(t.y));
}

// The rows of the entries shared with the core's tests (entries.h) that
// have the given outcome.
void AddEntryRows(TEntryOutcome outcome)
{
    // The order of the columns must match the values streamed into each row below, and
    // EntryOfTheRow fetches them by these names.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("whiteText");
    for (const rotation::testing::TEntryRow &row : EntryRows(outcome))
        QTest::newRow(row.name) << QString::fromUtf8(row.entry) << row.whiteText;
}

// The current row's entry, its text colour chosen in the font chooser first.
QString EntryOfTheRow()
{
    // Works only in a test whose _data function called AddEntryRows. The colour has to be chosen
    // before the test's first "Draw", so that the reference picture is written in it too. It does
    // not leak into the next row, because init() makes new windows for every row.
    QFETCH(QString, entry);
    QFETCH(bool, whiteText);
    if (whiteText)
        RunFontDialog([](TFontDialog *d) {
            ChooseText(Control(d, "ColorBox"), QStringLiteral("White"));
            // Closes the chooser; without it the dialog's own event loop would go on and the click
            // on "Font" would not return.
            d->accept();
        });
    return entry;
}

} // namespace

// Each private slot is a test that Qt Test runs on fresh windows, once for each row where a slot
// of the same name with _data supplies rows. The picture tests take a reference picture, draw an
// entry and compare pixels. The later ones queue a click or a close first, so that it is delivered
// while "Draw" handles its events, and count the Repainted signals, 500 for a full scan.
class DrawTest : public TProgramTest {
    Q_OBJECT

private slots:
    void sixtyBuildsTheCopyAboveTheScan();
    void zeroAngleTurnsTheTextRedInPlace_data();
    void zeroAngleTurnsTheTextRedInPlace();
    void copyOutsideThePictureLeavesOnlyBlackText_data();
    void copyOutsideThePictureLeavesOnlyBlackText();
    void minusTenMakesAFanOfCopies();
    void hugeAngleLeavesOneRedPixelAtTheOrigin_data();
    void hugeAngleLeavesOneRedPixelAtTheOrigin();
    void whiteTextLeavesThePictureWhite_data();
    void whiteTextLeavesThePictureWhite();
    void entriesAtTheEdges_data();
    void entriesAtTheEdges();
    void drawQueuedAtTheDrainRunsNested();
    void manyDrawsQueuedBeforeADrainAllRun();
    void closingTheDrawingWindowDuringDrawCompletesTheScan();
    void closingThePanelDuringDrawCompletesTheScan();
    void fontQueuedAtTheDrainOpensBeforeTheScan();
};

void DrawTest::sixtyBuildsTheCopyAboveTheScan()
{
    const QImage before = TextOnly();
    const Ink ink = NonWhitePixels(before);
    // Guards the loops below, which would pass without checking anything if no text had been
    // written.
    QVERIFY(ink.size() > 1000);
    // the text's cells start at (156, 278) and (156, 367): all ink is there
    QRect box;
    // A null QRect united with another gives the other, so the box starts at the first ink pixel.
    for (const auto &p : ink)
        box |= QRect(p.first, p.second, 1, 1);
    QVERIFY2(
        box.left() >= 156 && box.top() >= 278 && box.bottom() < 367 + 100,
        qPrintable(
            QStringLiteral("ink box %1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));

    ClickDraw(QStringLiteral("60"));
    const QImage after = Picture();
    std::set<std::pair<int, int>> images;
    for (const auto &p : ink) {
        const QPoint t = ImageOf(p.first, p.second, 60);
        // every point lands at least 52 rows higher: no pixel is rotated twice
        QVERIFY(t.y() <= p.second - 52);
        // Two pixels may round to the same target, so the set can be smaller than the ink.
        images.insert({t.x(), t.y()});
    }
    int red = 0;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x) {
            const QRgb c = after.pixel(x, y);
            if (IsDarkRed(c)) {
                ++red;
                // Checked from the copy's side: a red pixel must be the image of some ink pixel,
                // and any other pixel must be as it was before. A missing image shows only through
                // the total below.
                QVERIFY2(images.count({x, y}), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            } else {
                QCOMPARE(c, before.pixel(x, y));
            }
        }
    QVERIFY(red > 1000);
}

void DrawTest::zeroAngleTurnsTheTextRedInPlace_data()
{
    AddEntryRows(TEntryOutcome::TextTurnsRedInPlace);
}

void DrawTest::zeroAngleTurnsTheTextRedInPlace()
{
    const QString entry = EntryOfTheRow();
    const Ink ink = NonWhitePixels(TextOnly());
    ClickDraw(entry);
    const QImage after = Picture();
    // Same pixels first, whatever their colour; the loop then checks that each has turned red.
    QCOMPARE(NonWhitePixels(after), ink);
    for (const auto &p : ink)
        QVERIFY(IsDarkRed(after.pixel(p.first, p.second)));
}

void DrawTest::copyOutsideThePictureLeavesOnlyBlackText_data()
{
    AddEntryRows(TEntryOutcome::OnlyTheTextStays);
}

void DrawTest::copyOutsideThePictureLeavesOnlyBlackText()
{
    const QString entry = EntryOfTheRow();
    const QImage before = TextOnly();
    // Leaves a red copy in the picture, so that an entry that drew nothing could not pass on the
    // picture left by TextOnly.
    ClickDraw(QStringLiteral("60"));
    ClickDraw(entry);
    QCOMPARE(Picture(), before);
}

void DrawTest::minusTenMakesAFanOfCopies()
{
    const Ink ink = NonWhitePixels(TextOnly());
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
    // Red pixels on the original text are left out as well, so the count is a lower bound.
    QVERIFY(copiesOfCopies > 100);
}

void DrawTest::hugeAngleLeavesOneRedPixelAtTheOrigin_data()
{
    AddEntryRows(TEntryOutcome::OnlyTheOriginTurnsRed);
}

void DrawTest::hugeAngleLeavesOneRedPixelAtTheOrigin()
{
    const QString entry = EntryOfTheRow();
    const QImage before = TextOnly();
    ClickDraw(entry);
    const QImage after = Picture();
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x) {
            if (x == rotation::testing::kOriginPixelX && y == rotation::testing::kOriginPixelY)
                QVERIFY(IsDarkRed(after.pixel(x, y)));
            else
                QCOMPARE(after.pixel(x, y), before.pixel(x, y));
        }
}

void DrawTest::whiteTextLeavesThePictureWhite_data()
{
    AddEntryRows(TEntryOutcome::PictureStaysWhite);
}

void DrawTest::whiteTextLeavesThePictureWhite()
{
    const QString entry = EntryOfTheRow();
    // Shows that the chooser's choice reached the canvas; a row without whiteText would stop here.
    QCOMPARE(Draw2D->Canvas.Font.Color, rotation::clWhite);
    ClickDraw(entry);
    QCOMPARE(NonWhitePixels(Picture()).size(), 0u);
}

void DrawTest::entriesAtTheEdges_data()
{
    // Each row fills just one of sameAs and error. With both empty the picture would be compared
    // with a null image and fail.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("sameAs"); // the entry giving the same picture, or
    QTest::addColumn<QString>("error");  // the error box's text
    // clang-format off
    QTest::newRow("a megabyte of digits") << QString(1 << 20, QLatin1Char('7')) << "" << "Floating point overflow.";
    // The + binds tighter than <<, so zeros and digit make one entry of 1,048,577 characters with
    // the value 5.
    QTest::newRow("a megabyte of zeros, then 5") << QString(1 << 20, QLatin1Char('0')) + "5" << "5" << "";
    // The literal is split because "\00" would be read as one octal escape. The length 3 keeps the
    // characters after the NUL, so the entry holds 6, NUL, 0 and must draw as 6, not 60.
    QTest::newRow("NUL stops the number") << QString::fromLatin1("6\0" "0", 3) << "6" << "";
    QTest::newRow("control characters") << QStringLiteral("\x01\x02 60") << "0" << "";
    QTest::newRow("non-Latin text") << QStringLiteral("\u516d\u5341") << "0" << "";
    // The digits come first and the degree sign ends the number, leaving 12.
    QTest::newRow("digits after non-Latin text") << QStringLiteral("12\u00b0") << "12" << "";
    QTest::newRow("exponent of 50 digits") << "1e" + QString(50, QLatin1Char('9')) << ""
                                           << "Invalid floating point operation.";
    QTest::newRow("negative exponent of 50 digits") << "1e-" + QString(50, QLatin1Char('9')) << "0" << "";
    // clang-format on
}

void DrawTest::entriesAtTheEdges()
{
    QFETCH(QString, entry);
    QFETCH(QString, sameAs);
    QFETCH(QString, error);
    QImage expected;
    if (!sameAs.isEmpty()) {
        ClickDraw(sameAs);
        expected = Picture();
        // Puts a different picture in place, so that an entry that is ignored cannot match the
        // expected one.
        ClickDraw(QStringLiteral("-10"));
    }
    const ErrorBox box = CatchErrorBoxes([&] { ClickDraw(entry); });
    // A QLineEdit holds 32767 characters by default, which would cut the megabyte entries.
    QCOMPARE(Control_Panel->Edit1->text().size(), entry.size()); // nothing cut off
    if (!error.isEmpty()) {
        QCOMPARE(box.shown, 1);
        QCOMPARE(box.text, error);
    } else {
        QCOMPARE(box.shown, 0);
        QCOMPARE(Picture(), expected);
    }
}

void DrawTest::drawQueuedAtTheDrainRunsNested()
{
    ClickDraw(QStringLiteral("-10"));
    // Works out the expected picture on a copy that holds one finished "-10". The outer run scans
    // the nested run's picture without clearing it again, which is one more scan with the same
    // matrix.
    rotation::TDrawingSurface expected = *Draw2D;
    rotation::TMatrix3 M;
    expected.RotationMatrix(M, rotation::DegreesToRadians(-10));
    rotation::testing::NullHost host;
    rotation::ScanAndRotate(expected, M, host);

    QSignalSpy repaints(Draw2D->Image1, &TImage::Repainted);
    // Only posted here; it runs when the "Draw" below handles its events, and reads the same "-10"
    // from the edit field.
    QMetaObject::invokeMethod(Control_Panel->Button1, "click", Qt::QueuedConnection);
    ClickDraw(QStringLiteral("-10"));
    // the nested run's 500 rows, then the outer run's 500 over its picture
    QCOMPARE(repaints.count(), 1000);
    QCOMPARE(Picture(), rotation::qt::RasterToImage(expected.Bitmap));
}

void DrawTest::manyDrawsQueuedBeforeADrainAllRun()
{
    QSignalSpy repaints(Draw2D->Image1, &TImage::Repainted);
    for (int i = 0; i < 5; ++i)
        QMetaObject::invokeMethod(Control_Panel->Button1, "click", Qt::QueuedConnection);
    const ErrorBox box = CatchErrorBoxes([] { ClickDraw(QStringLiteral("60")); });
    // CatchErrorBoxes answers boxes by itself, so an error in a nested run would go unnoticed
    // without this check.
    QCOMPARE(box.shown, 0);
    // each queued click ran a whole nested "Draw" at the drain of the one before
    QCOMPARE(repaints.count(), 6 * 500);
    QCOMPARE(Draw2D->Image1->DisplayCopy(), Picture());
}

void DrawTest::closingTheDrawingWindowDuringDrawCompletesTheScan()
{
    QSignalSpy repaints(Draw2D->Image1, &TImage::Repainted);
    QMetaObject::invokeMethod(Draw2D, "close", Qt::QueuedConnection);
    ClickDraw(QStringLiteral("60"));
    QCOMPARE(repaints.count(), 500);
    // Closing the drawing window ends the program but does not cut the scan short; closing the
    // panel, in the next test, only hides it.
    QVERIFY(Application->Terminated());
    // the loop ends at its next turn
    const auto safety = SafetyNet();
    Application->Run();
}

void DrawTest::closingThePanelDuringDrawCompletesTheScan()
{
    QSignalSpy repaints(Draw2D->Image1, &TImage::Repainted);
    QMetaObject::invokeMethod(Control_Panel, "close", Qt::QueuedConnection);
    ClickDraw(QStringLiteral("60"));
    QCOMPARE(repaints.count(), 500);
    QVERIFY(!Control_Panel->isVisible());
    QVERIFY(!Application->Terminated());
}

void DrawTest::fontQueuedAtTheDrainOpensBeforeTheScan()
{
    QSignalSpy repaints(Draw2D->Image1, &TImage::Repainted);
    // Stays -1 if the chooser never opens, so the comparison with 0 below fails instead of passing
    // by chance.
    qsizetype repaintsWhenOpen = -1;
    QMetaObject::invokeMethod(Control_Panel->Button3, "click", Qt::QueuedConnection);
    WhileShown<TFontDialog>(
        [&](TFontDialog *d) {
            repaintsWhenOpen = repaints.count();
            ChooseText(Control(d, "ColorBox"), QStringLiteral("Blue"));
            d->accept();
        },
        [] { ClickDraw(QStringLiteral("60")); });
    QCOMPARE(repaintsWhenOpen, 0);
    QCOMPARE(repaints.count(), 500);
    // the run that was under way still wrote in black; the new font is for the next
    QCOMPARE(Draw2D->Canvas.Font.Color, rotation::RGBToColor(0, 0, 255));
    const QImage img = Picture();
    bool black = false;
    for (int x = 156; x < 400 && !black; ++x)
        for (int y = 278; y < 378 && !black; ++y)
            black = img.pixel(x, y) == qRgb(0, 0, 0);
    QVERIFY(black);
}

// Adds the class to the list during static initialisation, before main reads it. The .moc include
// after it supplies the meta-object code for a Q_OBJECT class defined in a source file.
ROTATION_APP_TEST(DrawTest);

#include "draw_test.moc"
