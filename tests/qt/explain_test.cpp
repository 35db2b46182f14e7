// The explain window: a click on a pixel of the picture after "Draw" says
// why it is what it is, as rotation-render --explain says it for the same
// picture; the arrow keys, Escape, the colouring by generation on the screen
// only, and what it says before a "Draw" and after one that failed.
#include "app/drawrecord.h"
#include "app/explainwindow.h"
#include "apptest.h"
#include "render/renderer.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

using namespace apptest;

namespace {

void ClickPixel(int x, int y)
{
    QTest::mouseClick(Draw2D->Image1, Qt::LeftButton, {}, QPoint(x, y));
    // The reason and the numbers, as rotation-render --explain prints them.
    if (Draw2D->ExplainWindow())
        Draw2D->ExplainWindow()->ShowNumbers->setChecked(true);
}

TExplainWindow *Window()
{
    return Draw2D->ExplainWindow();
}

QString Words()
{
    return Window()->Words->toPlainText();
}

// What rotation-render says of the pixel for the same entry (the same core,
// the same fonts, the picture byte for byte the program's).
struct TRendered {
    rotation::TPixelExplanation explanation;
    QString text;
};
TRendered Rendered(const std::string &angle, int x, int y)
{
    rotation::render::TRenderOptions options;
    options.Angle = angle;
    options.Explain = true;
    rotation::render::TRenderer renderer(options);
    if (!renderer.Run())
        qFatal("the renderer failed at %s", angle.c_str());
    const rotation::TPixelExplainer explainer = renderer.Explainer();
    TRendered r;
    r.explanation = explainer.Explain(rotation::TPoint{x, y});
    r.text = QString::fromStdString(rotation::ExplanationLayers(r.explanation, explainer.Facts(), true, false));
    return r;
}

QByteArray RasterBytes()
{
    return QByteArray(reinterpret_cast<const char *>(Draw2D->Bitmap.Bits()),
                      static_cast<qsizetype>(Draw2D->Bitmap.SizeInBytes()));
}

} // namespace

class ExplainTest : public TProgramTest {
    Q_OBJECT

private slots:
    void beforeAnyDrawItSaysSo();
    void saysWhatTheRendererSays_data();
    void saysWhatTheRendererSays();
    void arrowsMoveThePixelAndEscapeCloses();
    void colouringByGenerationIsOnTheScreenOnly();
    void afterAFailedDrawItExplainsThePictureAsItStands_data();
    void afterAFailedDrawItExplainsThePictureAsItStands();
    void aNewDrawIsExplainedAnew();
    void whileADrawRunsItSaysSo();
    void reasonFirstNumbersAndBitsOnRequest();
    void faultMarksCountAsTheRendererCounts_data();
    void faultMarksCountAsTheRendererCounts();
    void marksAreOnTheScreenOnly();
    void nextFaultWalksEveryMarkedPixelOnce();
    void theFaultControlsAnswerTheirKeys();
    void marksOverThePlainPictureNotTheGenerations();
    void staysOnTheScreen_data();
    void staysOnTheScreen();
};

void ExplainTest::beforeAnyDrawItSaysSo()
{
    ClickPixel(10, 10);
    QVERIFY(Window());
    QVERIFY(Window()->isVisible());
    QCOMPARE(Window()->windowTitle(), QStringLiteral("Explain"));
    QVERIFY2(Window()->Heading->text().startsWith(QStringLiteral("Nothing is drawn yet")),
             qPrintable(Window()->Heading->text()));
    QVERIFY(Words().isEmpty());
}

void ExplainTest::saysWhatTheRendererSays_data()
{
    QTest::addColumn<QString>("angle");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QString>("said");
    // A hole at 60, a pixel written twice, a copy of a copy of a copy at -10,
    // a pixel of the text and one the clearing left.
    QTest::newRow("hole") << "60" << 150 << 11 << "It is a hole in the rotated copy.";
    QTest::newRow("twice") << "60" << 177 << 18 << "the scan wrote it twice";
    QTest::newRow("copy of a copy") << "-10" << 196 << 382 << "(generation 3)";
    QTest::newRow("text") << "60" << 330 << 337 << "the text. The scan never wrote it.";
    QTest::newRow("clearing") << "60" << 5 << 490 << "as the clearing left it";
}

void ExplainTest::saysWhatTheRendererSays()
{
    QFETCH(QString, angle);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QString, said);
    ClickDraw(angle);
    ClickPixel(x, y);
    QVERIFY(Window() && Window()->isVisible());
    const TRendered rendered = Rendered(angle.toStdString(), x, y);
    QCOMPARE(Words(), rendered.text);
    QVERIFY2(Words().contains(said), qPrintable(Words()));
    QVERIFY(Window()->Heading->text().startsWith(QStringLiteral("Pixel (%1, %2), turned by ").arg(x).arg(y)));
    // The source the renderer names, in the window's words and first view.
    if (!rendered.explanation.Chain.empty()) {
        const rotation::TPoint s = rendered.explanation.Chain.front().From;
        QVERIFY(
            Words().contains(QStringLiteral("From pixel (%1, %2) to (%3, %4)").arg(s.X).arg(s.Y).arg(x).arg(y)));
    }
    QVERIFY(Window()->Totals->text().startsWith(QStringLiteral("The scan read ")));
}

void ExplainTest::arrowsMoveThePixelAndEscapeCloses()
{
    ClickDraw(QStringLiteral("60"));
    ClickPixel(150, 11);
    QVERIFY(QTest::qWaitForWindowActive(Window()));
    const std::pair<int, QPoint> steps[] = {
        {Qt::Key_Right, {151, 11}}, {Qt::Key_Down, {151, 12}}, {Qt::Key_Left, {150, 12}}, {Qt::Key_Up, {150, 11}}};
    for (const auto &[key, at] : steps) {
        QTest::keyClick(Window(), static_cast<Qt::Key>(key));
        QCOMPARE(Window()->Heading->text().section(QLatin1Char(','), 0, 1),
                 QStringLiteral("Pixel (%1, %2)").arg(at.x()).arg(at.y()));
        QCOMPARE(Words(), Rendered("60", at.x(), at.y()).text);
    }
    // Not past the picture's edge.
    ClickPixel(0, 5);
    QTest::keyClick(Window(), Qt::Key_Left);
    QVERIFY2(Window()->Heading->text().startsWith(QStringLiteral("Pixel (0, 5)")),
             qPrintable(Window()->Heading->text()));
    QTest::keyClick(Window(), Qt::Key_Escape);
    QVERIFY(!Window()->isVisible());
}

void ExplainTest::colouringByGenerationIsOnTheScreenOnly()
{
    ClickDraw(QStringLiteral("-10"));
    const QByteArray plain = RasterBytes();
    const QImage shownPlain = Shown();
    ClickPixel(196, 382);
    Window()->ByGeneration->setChecked(true);
    // The screen shows the generations: (196, 382) is a copy of a copy of a
    // copy, green; the raster is the plain scan's.
    const QImage coloured = Shown();
    const rotation::TRGB third = rotation::GenerationColour(3);
    QCOMPARE(coloured.pixel(196, 382) & 0xFFFFFF, qRgb(third.R, third.G, third.B) & 0xFFFFFF);
    QCOMPARE(NonWhitePixels(coloured), NonWhitePixels(shownPlain));
    QCOMPARE(RasterBytes(), plain);
    // The words name the colour it shows in, and the one it holds.
    const QString shows = QStringLiteral("coloured by generation, it shows %1, the colour of generation 3; the "
                                         "picture itself holds dark red (200, 0, 0).")
                              .arg(QString::fromLatin1(rotation::GenerationColourName(3)));
    QVERIFY2(Words().contains(shows), qPrintable(Words()));
    // The next "Draw" starts from the plain picture, and shows it.
    ClickDraw(QStringLiteral("-10"));
    QCOMPARE(RasterBytes(), plain);
    // The box stays ticked: once the "Draw" is done the colours are back.
    QCOMPARE(Shown().pixel(196, 382) & 0xFFFFFF, qRgb(third.R, third.G, third.B) & 0xFFFFFF);
    Window()->ByGeneration->setChecked(false);
    QCOMPARE(Shown(), shownPlain);
    QVERIFY2(!Words().contains(QStringLiteral("coloured by generation")), qPrintable(Words()));
    // Closing the window takes the colouring with it.
    Window()->ByGeneration->setChecked(true);
    Window()->close();
    QCOMPARE(Shown(), shownPlain);
}

void ExplainTest::afterAFailedDrawItExplainsThePictureAsItStands_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("pixelSaid");
    // Beyond the double range: refused before the picture is touched, so it
    // is the previous "Draw"'s (at 60), explained as before.
    QTest::newRow("1e400") << "1e400"
                           << "\"Draw\" failed: Floating point overflow. It stopped before its scan; the picture "
                              "below is the one the scan before it left."
                           << "It is a hole in the rotated copy.";
    // Infinite: the picture is cleared and the text written, then the
    // matrix fails. No scan wrote it: the hole of before is white paper now.
    QTest::newRow("1e6000") << "1e6000"
                            << "\"Draw\" failed: Invalid floating point operation. It stopped before its scan: no "
                               "scan wrote this picture."
                            << "as the clearing left it: the scan never wrote it.";
}

void ExplainTest::afterAFailedDrawItExplainsThePictureAsItStands()
{
    QFETCH(QString, entry);
    QFETCH(QString, said);
    QFETCH(QString, pixelSaid);
    ClickDraw(QStringLiteral("60"));
    // The error box is answered as it shows.
    WhileShown<QMessageBox>([](QMessageBox *box) { box->accept(); }, [&] { ClickDraw(entry); });
    ClickPixel(150, 11);
    QVERIFY2(Words().startsWith(said), qPrintable(Words()));
    QVERIFY2(Words().contains(pixelSaid), qPrintable(Words()));
    // A pixel of the text, never written.
    ClickPixel(330, 337);
    QVERIFY2(Words().contains(QStringLiteral("the text. The scan never wrote it.")), qPrintable(Words()));
}

void ExplainTest::aNewDrawIsExplainedAnew()
{
    ClickDraw(QStringLiteral("60"));
    ClickPixel(196, 382);
    const QString atSixty = Words();
    ClickDraw(QStringLiteral("-10"));
    QCOMPARE(Words(), Rendered("-10", 196, 382).text);
    QVERIFY(Words() != atSixty);
}

void ExplainTest::whileADrawRunsItSaysSo()
{
    ClickDraw(QStringLiteral("60"));
    ClickPixel(150, 11);
    // Read at the command's one message drain, after its text: the picture
    // is not finished there.
    QString heading, words;
    QTimer::singleShot(0, Window(), [&] {
        heading = Window()->Heading->text();
        words = Words();
    });
    ClickDraw(QStringLiteral("60"));
    QVERIFY2(heading.startsWith(QStringLiteral("\"Draw\" is running")), qPrintable(heading));
    QVERIFY(words.isEmpty());
    // Once it is done, the pixel is explained again.
    QCOMPARE(Words(), Rendered("60", 150, 11).text);
}

void ExplainTest::reasonFirstNumbersAndBitsOnRequest()
{
    ClickDraw(QStringLiteral("60"));
    QTest::mouseClick(Draw2D->Image1, Qt::LeftButton, {}, QPoint(150, 11));
    QVERIFY(Window() && Window()->isVisible());
    TExplainWindow *w = Window();
    const TRendered hole = Rendered("60", 150, 11);
    // At first the reason alone: plain words, no hex.
    QVERIFY(!w->ShowNumbers->isChecked() && !w->ShowBits->isChecked());
    QVERIFY2(Words().startsWith(QStringLiteral("Pixel (150, 11) is white")), qPrintable(Words()));
    QVERIFY2(!Words().contains(QStringLiteral("The numbers:")) && !Words().contains(QStringLiteral("0x")),
             qPrintable(Words()));
    QVERIFY2(Words().contains(QStringLiteral("turned back:")), qPrintable(Words()));
    // The numbers: the renderer's words, decimal only.
    w->ShowNumbers->setChecked(true);
    QCOMPARE(Words(), hole.text);
    QVERIFY(!Words().contains(QStringLiteral("0x")));
    // And the bits beside them.
    w->ShowBits->setChecked(true);
    QVERIFY2(Words().contains(QStringLiteral("0x4007D1B1E80B2FC2CA80")), qPrintable(Words()));
    // The choice holds for the next pixel, and after the window was closed.
    w->close();
    QTest::mouseClick(Draw2D->Image1, Qt::LeftButton, {}, QPoint(177, 18));
    QVERIFY(Window()->isVisible());
    QVERIFY(Window()->ShowNumbers->isChecked() && Window()->ShowBits->isChecked());
    QVERIFY2(Words().contains(QStringLiteral("0x")), qPrintable(Words()));
}

void ExplainTest::staysOnTheScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("beside");
    QTest::addColumn<int>("stacked"); // the views one above the other; -1: either
    // Room to the right of the drawing window's frame (202 + 508) for the
    // gap and the window (16 + 620): there, clear of the picture.
    QTest::newRow("wide") << QSize(1920, 1080) << true << 0;
    // No room on any side: wholly on the screen all the same.
    QTest::newRow("narrow") << QSize(1024, 900) << false << -1;
    // Laptops: the views side by side where 620 pixels are left of the
    // width, else one above the other; the words take what the height
    // leaves.
    QTest::newRow("1366x768") << QSize(1366, 768) << true << 0;
    QTest::newRow("1280x800") << QSize(1280, 800) << true << 1;
    QTest::newRow("1280x1024") << QSize(1280, 1024) << true << 1;
}

void ExplainTest::staysOnTheScreen()
{
    QFETCH(QSize, screen);
    QFETCH(bool, beside);
    QFETCH(int, stacked);
    const QString size = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
    if (qEnvironmentVariable("ROTATION_TEST_SCREEN") != size) {
        // Qt's offscreen screen is made once, as the process starts (800 x 600
        // unless a file describes it), so the row runs in a child of this
        // program on a screen of the row's size.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile file(folder.filePath(QStringLiteral("screen.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(R"({"screens": [{"name": "sized", "x": 0, "y": 0, "width": %1, "height": %2,
                                      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                       .arg(screen.width())
                       .arg(screen.height())
                       .toUtf8());
        file.close();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + file.fileName());
        env.insert(QStringLiteral("ROTATION_TEST_SCREEN"), size);
        env.insert(QStringLiteral("ROTATION_TEST_CLASS"), QStringLiteral("ExplainTest"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("staysOnTheScreen:") + QString::fromLatin1(QTest::currentDataTag())});
        QVERIFY(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAll());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(out));
        // The row ran and passed there, not nothing.
        QVERIFY2(out.contains(QStringLiteral("PASS   : ExplainTest::staysOnTheScreen(%1)")
                                  .arg(QString::fromLatin1(QTest::currentDataTag()))),
                 qPrintable(out));
        return;
    }
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), screen);
    ClickDraw(QStringLiteral("60"));
    ClickPixel(150, 11);
    QVERIFY(QTest::qWaitForWindowExposed(Window()));
    const QRect room = Window()->screen()->availableGeometry();
    const QRect frame = Window()->frameGeometry();
    const auto where = [&] {
        return qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                              .arg(frame.x())
                              .arg(frame.y())
                              .arg(frame.width())
                              .arg(frame.height())
                              .arg(room.width())
                              .arg(room.height()));
    };
    QVERIFY2(room.contains(frame), where());
    // Beside the drawing window, not over the picture, where the screen has
    // room for both.
    if (beside)
        QVERIFY2(!frame.intersects(Draw2D->frameGeometry()), where());
    if (stacked >= 0)
        QCOMPARE(Window()->Stacked(), stacked == 1);
    // Its contents are not squeezed below what they take, with the marks'
    // legend and lines shown too.
    QVERIFY2(Window()->size().expandedTo(Window()->minimumSizeHint()) == Window()->size(), where());
    Window()->MarkFaults->setChecked(true);
    QTest::mouseClick(Window()->NextFault, Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY2(Window()->size().expandedTo(Window()->minimumSizeHint()) == Window()->size(), where());
    QVERIFY2(room.contains(Window()->frameGeometry()), where());
}

namespace {

// The pixels of the shown picture in the colour, by its RGB.
long PixelsOfColour(const QImage &image, const rotation::TRGB &c)
{
    long n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (qRgb(c.R, c.G, c.B) & 0xFFFFFF);
    return n;
}

rotation::TScanFaults RenderedFaults(const std::string &angle, rotation::TScanMethod method)
{
    rotation::render::TRenderOptions options;
    options.Angle = angle;
    options.Method = method;
    options.Faults = true;
    rotation::render::TRenderer renderer(options);
    if (!renderer.Run())
        qFatal("the renderer failed at %s", angle.c_str());
    return renderer.Stats.Faults;
}

} // namespace

void ExplainTest::faultMarksCountAsTheRendererCounts_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("angle");
    for (const rotation::TMethod &m : rotation::Methods())
        for (const char *angle : {"60", "-10"})
            QTest::newRow(qPrintable(QStringLiteral("%1 at %2").arg(QLatin1String(m.Name), QLatin1String(angle))))
                << static_cast<int>(m.Id) << QString::fromLatin1(angle);
}

// The marks, from the method's scan replayed, against rotation-render
// --faults, which counts them in the scan it draws with.
void ExplainTest::faultMarksCountAsTheRendererCounts()
{
    QFETCH(int, method);
    QFETCH(QString, angle);
    const auto m = static_cast<rotation::TScanMethod>(method);
    rotation::render::TRenderOptions options;
    options.Angle = angle.toStdString();
    options.Method = m;
    options.Faults = true;
    rotation::render::TRenderer renderer(options);
    QVERIFY(renderer.Run());
    rotation::TRotationAngle a;
    a.Degrees = angle.toDouble();
    a.Radians = rotation::DegreesToRadians(a.Degrees);
    a.EntryIsNumber = true;
    const std::optional<rotation::TFaultMarks> marks =
        rotation::MarkFaults(renderer.Surface, renderer.Before, m, a);
    QVERIFY(marks);
    const rotation::TScanFaults &want = renderer.Stats.Faults;
    QCOMPARE(marks->Counts.Missed, want.Missed);
    QCOMPARE(marks->Counts.Extra, want.Extra);
    QCOMPARE(marks->Counts.WrittenMoreThanOnce, want.WrittenMoreThanOnce);
    long bits[3] = {0, 0, 0};
    for (const std::uint8_t b : marks->Bits)
        for (int i = 0; i < 3; ++i)
            bits[i] += (b >> i) & 1;
    QCOMPARE(bits[0], want.Missed);
    QCOMPARE(bits[1], want.Extra);
    QCOMPARE(bits[2], want.WrittenMoreThanOnce);
    // A picture changed since its scan has no marks: they would be another's.
    rotation::TDrawingSurface changed = renderer.Surface;
    changed.Bitmap.ScanLine(250)[0] ^= 0xFF;
    QVERIFY(!rotation::MarkFaults(changed, renderer.Before, m, a));
}

void ExplainTest::marksAreOnTheScreenOnly()
{
    ClickDraw(QStringLiteral("60"));
    const QByteArray plain = RasterBytes();
    const QImage shownPlain = Shown();
    ClickPixel(150, 11);
    QVERIFY(!Window()->Legend->isVisible());
    Window()->MarkFaults->setChecked(true);
    // The screen shows as many marks of each colour as rotation-render
    // --faults counts (the pixels written more than once in yellow, over the
    // blue of those that are extra too); the picture keeps its bytes.
    const QImage marked = Shown();
    const rotation::TScanFaults f = RenderedFaults("60", rotation::TScanMethod::Forward);
    const std::vector<rotation::TFaultColour> &colours = rotation::FaultColours();
    QCOMPARE(PixelsOfColour(marked, colours[0].Colour), f.Missed);
    QCOMPARE(PixelsOfColour(marked, colours[2].Colour), f.WrittenMoreThanOnce);
    const long blue = PixelsOfColour(marked, colours[1].Colour);
    QVERIFY(blue <= f.Extra && blue + f.WrittenMoreThanOnce >= f.Extra);
    QCOMPARE(RasterBytes(), plain);
    // The legend names each colour in words, with its count.
    QVERIFY(Window()->Legend->isVisible());
    for (const auto &[c, n] : {std::pair{colours[0], f.Missed}, {colours[2], f.WrittenMoreThanOnce}})
        QVERIFY2(
            Window()->Legend->text().contains(
                QStringLiteral("%1: %2, %3 pixels").arg(QLatin1String(c.Name), QLatin1String(c.Meaning)).arg(n)),
            qPrintable(Window()->Legend->text()));
    // The hole (150, 11) is missed, and so said.
    QCOMPARE(marked.pixel(150, 11) & 0xFFFFFF, qRgb(0x00, 0x72, 0xB2) & 0xFFFFFF);
    QVERIFY2(Window()->FaultLine->text().contains(QStringLiteral("missed")),
             qPrintable(Window()->FaultLine->text()));
    QVERIFY2(Window()->FaultLine->text().contains(QStringLiteral("; the scan wrote it never.")),
             qPrintable(Window()->FaultLine->text()));
    // The next "Draw" starts from the plain picture, and is marked anew.
    ClickDraw(QStringLiteral("60"));
    QCOMPARE(RasterBytes(), plain);
    QCOMPARE(Shown(), marked);
    Window()->MarkFaults->setChecked(false);
    QCOMPARE(Shown(), shownPlain);
    // Closing the window takes the marks with it.
    Window()->MarkFaults->setChecked(true);
    QVERIFY(Shown() != shownPlain);
    Window()->close();
    QCOMPARE(Shown(), shownPlain);
}

void ExplainTest::nextFaultWalksEveryMarkedPixelOnce()
{
    // The bilinear scan at 60: a few dozen faults, each explained in the
    // method's own words.
    Draw2D->ScanMethod = rotation::TScanMethod::Bilinear;
    ClickDraw(QStringLiteral("60"));
    // (near the top left corner, far from the copy: QTest takes (0, 0) for
    // the middle of the picture)
    ClickPixel(0, 1);
    QVERIFY(!Window()->NextFault->isEnabled());
    Window()->MarkFaults->setChecked(true);
    QVERIFY(Window()->NextFault->isEnabled() && Window()->PreviousFault->isEnabled());
    const rotation::TScanFaults f = RenderedFaults("60", rotation::TScanMethod::Bilinear);
    const long faults = f.Missed + f.Extra; // none written twice, none both
    QVERIFY(faults > 0);
    std::vector<QString> walked;
    std::set<QString> seen;
    for (long i = 0; i < faults; ++i) {
        QTest::mouseClick(Window()->NextFault, Qt::LeftButton);
        const QString heading = Window()->Heading->text().section(QLatin1Char(','), 0, 1);
        walked.push_back(heading);
        seen.insert(heading);
        QVERIFY2(Window()->FaultLine->text().startsWith(QStringLiteral("Fault %1 of %2: ").arg(i + 1).arg(faults)),
                 qPrintable(Window()->FaultLine->text()));
        QVERIFY2(Words().contains(QStringLiteral("--method bilinear")), qPrintable(Words()));
        QVERIFY2(Window()->FaultLine->text().contains(QStringLiteral(" of it, the method's blend ")),
                 qPrintable(Window()->FaultLine->text()));
    }
    QCOMPARE(static_cast<long>(seen.size()), faults);
    // In the order of the rows: the last one comes back to the first, and
    // back again steps the same pixels the other way.
    QTest::mouseClick(Window()->NextFault, Qt::LeftButton);
    QCOMPARE(Window()->Heading->text().section(QLatin1Char(','), 0, 1), walked.front());
    QTest::mouseClick(Window()->PreviousFault, Qt::LeftButton);
    QCOMPARE(Window()->Heading->text().section(QLatin1Char(','), 0, 1), walked.back());
    QTest::mouseClick(Window()->PreviousFault, Qt::LeftButton);
    QCOMPARE(Window()->Heading->text().section(QLatin1Char(','), 0, 1), walked[walked.size() - 2]);
}

// "Mark faults", "Next fault" and "Previous fault" take no focus (the arrow
// keys move the pixel): M, N and P do what a click does.
void ExplainTest::theFaultControlsAnswerTheirKeys()
{
    Draw2D->ScanMethod = rotation::TScanMethod::Bilinear;
    ClickDraw(QStringLiteral("60"));
    ClickPixel(0, 1);
    QVERIFY(QTest::qWaitForWindowActive(Window()));
    const QImage plain = Shown();
    QTest::keyClick(Window(), Qt::Key_M);
    QVERIFY(Window()->MarkFaults->isChecked());
    QVERIFY(Shown() != plain);
    const rotation::TScanFaults f = RenderedFaults("60", rotation::TScanMethod::Bilinear);
    const long faults = f.Missed + f.Extra;
    QTest::keyClick(Window(), Qt::Key_N);
    QVERIFY2(Window()->FaultLine->text().startsWith(QStringLiteral("Fault 1 of %1: ").arg(faults)),
             qPrintable(Window()->FaultLine->text()));
    QTest::keyClick(Window(), Qt::Key_P);
    QVERIFY2(Window()->FaultLine->text().startsWith(QStringLiteral("Fault %1 of %1: ").arg(faults)),
             qPrintable(Window()->FaultLine->text()));
    QTest::keyClick(Window(), Qt::Key_M);
    QVERIFY(!Window()->MarkFaults->isChecked());
    QCOMPARE(Shown(), plain);
    // Unmarked, the steps have nothing to step to.
    const QString heading = Window()->Heading->text();
    QTest::keyClick(Window(), Qt::Key_N);
    QCOMPARE(Window()->Heading->text(), heading);
}

// The generations' orange and blue are near the marks' (extra, missed): with
// both switches on, the marks go over the picture as it stands, the copies
// uncoloured, and the window says so; the words do not speak of colours
// that are not on the screen.
void ExplainTest::marksOverThePlainPictureNotTheGenerations()
{
    ClickDraw(QStringLiteral("-10"));
    ClickPixel(204, 354);
    Window()->ByGeneration->setChecked(true);
    const rotation::TRGB orange = rotation::GenerationColour(2);
    QVERIFY(PixelsOfColour(Shown(), orange) > 0);
    Window()->MarkFaults->setChecked(true);
    QCOMPARE(PixelsOfColour(Shown(), orange), 0L);
    QCOMPARE(PixelsOfColour(Shown(), rotation::GenerationColour(4)), 0L);
    const rotation::TScanFaults f = RenderedFaults("-10", rotation::TScanMethod::Forward);
    QCOMPARE(PixelsOfColour(Shown(), rotation::FaultColours()[0].Colour), f.Missed);
    QVERIFY2(!Words().contains(QLatin1String("coloured by generation")), qPrintable(Words()));
    QVERIFY2(
        Window()->Legend->text().contains(QLatin1String("not coloured by generation while the faults are marked")),
        qPrintable(Window()->Legend->text()));
    // Unmarked, the generations come back.
    Window()->MarkFaults->setChecked(false);
    QVERIFY(PixelsOfColour(Shown(), orange) > 0);
    QVERIFY2(Words().contains(QLatin1String("coloured by generation")), qPrintable(Words()));
}

ROTATION_APP_TEST(ExplainTest);

#include "explain_test.moc"
