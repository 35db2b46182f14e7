// The font chooser: what it starts from, what a confirmed or cancelled choice
// does, its scripts, its sample and where it opens.
#include "app/fontsample.h"
#include "apptest.h"
#include "core/fontsize.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QScreen>

#include <algorithm>

using namespace apptest;
using rotation::HeightToPoints;
using rotation::PointsToHeight;

namespace {

// Font heights are vertical, so the vertical resolution is the one to convert with. It comes as a
// real number and is rounded to whole dots per inch. Expected values are derived from it rather
// than written as fixed sizes, so the tests hold on screens of other resolutions.
int ScreenDpi()
{
    return qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
}

} // namespace

// Drives the chooser through its own controls, found by name. Each callback given to RunFontDialog
// fills in or reads the controls and closes the dialog itself. Values are copied to locals and
// checked after it has closed: QVERIFY and QCOMPARE return from the function they stand in, so a
// failing one inside a callback would leave that callback early, before the line that closes the
// dialog.
class FontChooserTest : public TProgramTest {
    Q_OBJECT

private slots:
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
};

void FontChooserTest::fontChooserStartsFromItsOwnFont()
{
    QString face, size, colour, script;
    // The starting values are the opposite of what is expected (-1 against 0, true against false),
    // so the checks fail if the callback never ran.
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
    // The chooser shows points while its font holds a height, here -11. At 96 dots per inch 11
    // pixels are 8.25 points, so the expected text has to come from the same conversion as the
    // box's.
    QCOMPARE(size, QString::number(HeightToPoints(-11, ScreenDpi())));
    QCOMPARE(colour, QStringLiteral("Window Text"));
    QCOMPARE(script, QStringLiteral("Default"));
    QCOMPARE(style, 0);
    QVERIFY(!underline && !strikeout);
    // The text's font on the canvas differs from the one the chooser showed. Opening and rejecting
    // the chooser must not carry its own font over to the text.
    QCOMPARE(QString::fromStdString(Draw2D->Canvas.Font.Name), QStringLiteral("Times New Roman"));
}

void FontChooserTest::confirmedChoice_data()
{
    // An empty face, colour or script and a size of 0 mean that the row leaves that control alone.
    // The style and the effects are set in every row, and 0 and false are what the chooser starts
    // with. The "want" columns hold the font expected on the canvas afterwards.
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
    // The column is of type uint, and a QtTest column takes only values streamed in with exactly
    // its type, so the colours are converted here and in the row for Maroon.
    const uint windowText = rotation::clWindowText;
    // clang-format off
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
    // The face stays as it was and only the script changes. That alone must move the character set
    // from 1, the value in the untouched rows, to 238.
    QTest::newRow("script taken when changed") << "" << 0 << 0 << false << "" << "Central European"
                                               << "MS Sans Serif" << false << false << 238 << windowText;
    QTest::newRow("face and script") << "Liberation Serif" << 0 << 0 << false << "" << "Cyrillic"
                                     << "Liberation Serif" << false << false << 204 << windowText;
    // clang-format on
}

void FontChooserTest::confirmedChoice()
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

    // Taken before the dialog opens, to compare with the picture after the choice is confirmed.
    const QImage before = Picture();
    RunFontDialog([&](TFontDialog *d) {
        // The face goes first and the script last, because changing the face can change which
        // script is shown.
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
        // A real click on OK, so the button's connection is tested as well as what accepting does.
        QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // A reference, bound after the dialog has closed, so it reads the font as the choice left it.
    const rotation::TFontDesc &f = Draw2D->Canvas.Font;
    QCOMPARE(QString::fromStdString(f.Name), wantFace);
    // With 0 points the starting height is taken to points and back, as the chooser does with the
    // size it shows; expecting -11 directly would rely on that round trip losing nothing. With 72
    // points at 96 dots per inch the height is 96 pixels, kept as -96.
    QCOMPARE(f.Height, PointsToHeight(points ? points : HeightToPoints(-11, ScreenDpi()), ScreenDpi()));
    QCOMPARE(f.Bold, wantBold);
    QCOMPARE(f.Italic, wantItalic);
    QCOMPARE(f.Underline, effects);
    QCOMPARE(f.StrikeOut, effects);
    QCOMPARE(int(f.Charset), wantCharset);
    QCOMPARE(uint(f.Color), wantColour);
    QVERIFY(f == Control_Panel->FontDialog1->Font); // a copy of the chooser's font
    QCOMPARE(Picture(), before);                    // nothing shows until "Draw"
}

void FontChooserTest::cancelledChoiceChangesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "cancel";
    QTest::newRow("Escape key") << "escape";
    QTest::newRow("close box") << "close";
}

void FontChooserTest::cancelledChoiceChangesNothing()
{
    QFETCH(QString, how);
    // Both fonts are copies, not references. A reference would change along with the font and the
    // comparison at the end would always hold.
    const rotation::TFontDesc textFont = Draw2D->Canvas.Font;
    const rotation::TFontDesc dialogFont = Control_Panel->FontDialog1->Font;
    RunFontDialog([&](TFontDialog *d) {
        // Size and colour are changed before the dialog is dismissed, so an edit that was applied
        // too early would show up in the comparison.
        Control(d, "SizeBox")->setEditText(QStringLiteral("72"));
        ChooseText(Control(d, "ColorBox"), QStringLiteral("White"));
        if (how == QLatin1String("cancel"))
            QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(d, Qt::Key_Escape);
        else
            d->close();
    });
    QVERIFY(Draw2D->Canvas.Font == textFont);
    // The chooser's own font is checked as well as the text's, since a cancelled edit kept there
    // would come up in the next chooser.
    QVERIFY(Control_Panel->FontDialog1->Font == dialogFont);
}

void FontChooserTest::nextChooserStartsFromTheLastChoice()
{
    // The first dialog is confirmed and the second only read. 72 points and Teal differ from the
    // starting size and Window Text, so the second can show them only if the first choice was
    // kept.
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

void FontChooserTest::scriptStaysWhenTheFaceChanges_data()
{
    QTest::addColumn<QString>("firstFace");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("secondFace"); // empty: one that lacks the script
    QTest::addColumn<QString>("wantScript");
    QTest::addColumn<int>("wantCharset");
    // clang-format off
    QTest::newRow("Central European, then another face")
        << "Liberation Sans" << "Central European" << "Liberation Serif" << "Central European" << 238;
    QTest::newRow("Cyrillic, then another face with it")
        << "Liberation Sans" << "Cyrillic" << "Liberation Mono" << "Cyrillic" << 204;
    QTest::newRow("Greek, then back to the first face")
        << "Liberation Serif" << "Greek" << "Liberation Sans" << "Greek" << 161;
    // The second face is left empty here because no fixed name is sure to be installed; the test
    // looks for one among the families it finds.
    QTest::newRow("Cyrillic, then a face without it: its first script")
        << "Liberation Sans" << "Cyrillic" << "" << "Western" << 0;
    // "Default" is not tied to a face, so it must survive the change of face and must not turn
    // into the new face's first script.
    QTest::newRow("no script chosen: the default stays")
        << "Liberation Sans" << "" << "Liberation Serif" << "Default" << 1;
    // clang-format on
}

void FontChooserTest::scriptStaysWhenTheFaceChanges()
{
    QFETCH(QString, firstFace);
    QFETCH(QString, script);
    QFETCH(QString, secondFace);
    QFETCH(QString, wantScript);
    QFETCH(int, wantCharset);
    if (secondFace.isEmpty()) {
        // Families that report no writing systems are passed over, as they say nothing about
        // Cyrillic. The loop runs to the end, so the last family that fits is used.
        for (const QString &family : QFontDatabase::families())
            if (!QFontDatabase::writingSystems(family).contains(QFontDatabase::Cyrillic) &&
                !QFontDatabase::writingSystems(family).isEmpty())
                secondFace = family;
        // scripts/setup installs fonts-dejavu-extra, whose DejaVu Math TeX
        // Gyre has no Cyrillic.
        QVERIFY2(!secondFace.isEmpty(), "every installed face has Cyrillic: install fonts-dejavu-extra");
    }
    QString shown;
    RunFontDialog([&](TFontDialog *d) {
        // The script is chosen under the first face and only then is the face changed; the other
        // order would not test whether the script is kept.
        ChooseText(Control(d, "FaceBox"), firstFace);
        if (!script.isEmpty())
            ChooseText(Control(d, "ScriptBox"), script);
        ChooseText(Control(d, "FaceBox"), secondFace);
        // Read while the dialog is still open. The shown script and the character set taken are
        // checked separately, as the box could be right and the font wrong.
        shown = Control(d, "ScriptBox")->currentText();
        d->accept();
    });
    QCOMPARE(shown, wantScript);
    // the face changed: the script shown is the character set taken
    QCOMPARE(int(Draw2D->Canvas.Font.Charset), wantCharset);
}

void FontChooserTest::sampleShowsTheWholeText_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("lines");    // underline and strike-out
    QTest::addColumn<bool>("asChosen"); // small enough to be shown at its size
    // The rows shown at their chosen size have style 0, because the width they are compared with
    // is measured in the plain face.
    QTest::newRow("8 points") << "Liberation Serif" << 8 << 0 << false << true;
    QTest::newRow("12 points, underlined") << "Liberation Sans" << 12 << 0 << true << true;
    QTest::newRow("72 points") << "Liberation Sans" << 72 << 0 << false << false;
    QTest::newRow("72 points, bold italic") << "Liberation Serif" << 72 << 3 << true << false;
    QTest::newRow("200 points, monospaced") << "Liberation Mono" << 200 << 0 << false << false;
    QTest::newRow("the largest size") << "Liberation Serif" << 1638 << 1 << true << false;
}

// Whatever the size, the sample shows all of its text: no ink on the edge of
// the box, as much as the chosen size where it fits, and large where not.
void FontChooserTest::sampleShowsTheWholeText()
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
        // Grabbed while the dialog is open. Converting to RGB32 gives each pixel one opaque form,
        // so equal colours compare as equal numbers.
        shot = Control<TFontSample>(d, "Sample")->grab().toImage().convertToFormat(QImage::Format_RGB32);
        inside = Control<TFontSample>(d, "Sample")->contentsRect();
        d->reject();
    });
    QVERIFY(!shot.isNull());
    // in the grab's own pixels (twice as many each way at a ratio of 2),
    // less the first pixel inside the frame, which its line may shade
    const int ratio = qRound(shot.devicePixelRatio());
    // For example, at a ratio of 2 a content box at (1, 1) of 200 x 60 becomes (2, 2) of 400 x
    // 120, and after the trim (4, 4) of 396 x 116.
    inside = QRect(inside.topLeft() * ratio, inside.size() * ratio).adjusted(ratio, ratio, -ratio, -ratio);
    // the box's own background: most of it
    QHash<QRgb, int> colours;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++colours[shot.pixel(x, y)];
    // The iterators yield pairs of colour and count. The largest count wins and its colour is
    // taken, so the test need not know the palette.
    const QRgb background =
        std::max_element(colours.constKeyValueBegin(), colours.constKeyValueEnd(), [](auto a, auto b) {
            return a.second < b.second;
        })->first;
    // Starts as a null rectangle, and uniting that with a pixel gives just the pixel. It grows
    // into the bounding box of all that is not background, smoothed edges included, and stays
    // empty if nothing was drawn.
    QRect ink;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (shot.pixel(x, y) != background)
                ink |= QRect(x, y, 1, 1);
    QVERIFY2(!ink.isEmpty(), "no sample shown");
    const QString where = QStringLiteral("ink %1,%2 %3x%4 in %5,%6 %7x%8")
                              .arg(ink.x())
                              .arg(ink.y())
                              .arg(ink.width())
                              .arg(ink.height())
                              .arg(inside.x())
                              .arg(inside.y())
                              .arg(inside.width())
                              .arg(inside.height());
    // The comparisons are strict, so at least one column or row of background must remain on each
    // side. Text cut off by the box would reach the edge and fail.
    QVERIFY2(ink.left() > inside.left() && ink.right() < inside.right() && ink.top() > inside.top() &&
                 ink.bottom() < inside.bottom(),
             qPrintable(where));
    QFont chosen(face);
    chosen.setPixelSize(-PointsToHeight(points, ScreenDpi()));
    // Font metrics are in logical pixels and the ink in the grab's, hence the ratio.
    const int chosenWidth = QFontMetrics(chosen).horizontalAdvance(TFontSample::Text()) * ratio;
    // The advance includes the space around the glyphs, which leaves no ink, so an eighth is
    // allowed: 20 pixels for a width of 160. When shrunk, the ink must pass three quarters of the
    // box one way; in a box of 300 x 60 that is wider than 225 or higher than 45.
    if (asChosen)
        QVERIFY2(qAbs(ink.width() - chosenWidth) <= chosenWidth / 8, qPrintable(where));
    else // made smaller to fit, but filling the box one way or the other
        QVERIFY2(ink.width() < chosenWidth &&
                     (ink.width() > inside.width() * 3 / 4 || ink.height() > inside.height() * 3 / 4),
                 qPrintable(where));
}

void FontChooserTest::centredOver_data()
{
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("want");
    QTest::newRow("room all round: centred")
        << QRect(400, 300, 200, 100) << QSize(100, 60) << QRect(450, 320, 100, 60);
    // Centring would give x = 16 + (187 - 297) / 2 = -39 and a y above the top edge too, so both
    // are moved to 0.
    QTest::newRow("owner at the top-left corner")
        << QRect(16, 42, 187, 173) << QSize(297, 372) << QRect(0, 0, 297, 372);
    // Centring would give (812, 634), past the far edges. The place is pulled back to 1024 - 300 =
    // 724 and 768 - 200 = 568.
    QTest::newRow("owner at the bottom-right corner")
        << QRect(900, 700, 124, 68) << QSize(300, 200) << QRect(724, 568, 300, 200);
    // Each axis is handled by itself: x stays centred at 450, while y = 10 - 100 = -90 becomes 0.
    QTest::newRow("centred across, moved down")
        << QRect(400, 10, 200, 100) << QSize(100, 300) << QRect(450, 0, 100, 300);
    // Nothing can make this fit. Holding the right edge would put x at 1024 - 2000 = -976, so the
    // limit at the top left has to win over the one at the bottom right.
    QTest::newRow("larger than the screen: its top-left corner shown")
        << QRect(400, 300, 200, 100) << QSize(2000, 1000) << QRect(0, 0, 2000, 1000);
}

// Plain arithmetic on rectangles with a fixed screen of 1024 x 768, so no dialog is opened and the
// real screen does not matter.
void FontChooserTest::centredOver()
{
    QFETCH(QRect, owner);
    QFETCH(QSize, size);
    QFETCH(QRect, want);
    QCOMPARE(CentredOver(owner, size, QRect(0, 0, 1024, 768)), want);
}

void FontChooserTest::chooserOpensOverThePanelOnTheScreen_data()
{
    QTest::addColumn<QPoint>("panelAt");
    QTest::newRow("panel where it starts") << QPoint(16, 42);
    QTest::newRow("panel in the middle") << QPoint(300, 300);
    QTest::newRow("panel at the bottom right") << QPoint(600, 600);
}

void FontChooserTest::chooserOpensOverThePanelOnTheScreen()
{
    QFETCH(QPoint, panelAt);
    Control_Panel->SetTop(panelAt.y());
    Control_Panel->SetLeft(panelAt.x());
    // A window system may carry out a move later, so the panel's rectangle is read only once the
    // move has arrived; the dialog's place is judged against it.
    APPTEST_TRY_COMPARE(Control_Panel->frameGeometry().topLeft(), panelAt);
    const QRect panel = Control_Panel->frameGeometry();
    const QRect screen = Control_Panel->screen()->availableGeometry();
    QRect opened;
    RunFontDialog([&](TFontDialog *d) {
        // placed once more if its frame shows only once it is shown
        (void)QTest::qWaitFor([&] { return screen.contains(d->frameGeometry()); }, 2000);
        // The result of the wait is dropped on purpose: if the frame never comes to lie on the
        // screen, the check after the dialog reports it together with the rectangle.
        opened = d->frameGeometry();
        d->reject();
    });
    const QString where =
        QStringLiteral("%1,%2 %3x%4").arg(opened.x()).arg(opened.y()).arg(opened.width()).arg(opened.height());
    QVERIFY2(screen.contains(opened), qPrintable(where));
    // Larger than the panel both ways, so a dialog centred on it covers it whole.
    QVERIFY2(opened.width() > panel.width() && opened.height() > panel.height(), qPrintable(where));
    // centred on the panel, or as near as the screen's edge lets it
    const QPoint off = opened.center() - panel.center();
    // One pixel is allowed because the centre of a rectangle is rounded to whole pixels. Otherwise
    // the dialog must touch an edge of the screen: off centre and touching neither side means it
    // was misplaced.
    QVERIFY2(qAbs(off.x()) <= 1 || opened.left() == screen.left() || opened.right() == screen.right(),
             qPrintable(where));
    // The same rule for the height, checked apart, since the dialog may be centred across and
    // still held by the top or bottom edge.
    QVERIFY2(qAbs(off.y()) <= 1 || opened.top() == screen.top() || opened.bottom() == screen.bottom(),
             qPrintable(where));
}

ROTATION_APP_TEST(FontChooserTest);

#include "fontchooser_test.moc"
