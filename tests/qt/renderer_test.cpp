// The renderer against the program: the same picture, byte for byte; the
// counts of --stats; larger pictures; errors; the copy before the scan.
#include "app/application.h"
#include "app/controlpanel.h"
#include "app/drawrecord.h"
#include "app/graph2d_2005.h"
#include "render/hugepages.h"
#include "render/startpicture.h"
#include "rendertest.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

using namespace rendertest;
using rotation::render::TStartPictureResult;

namespace {

bool SameBytes(const rotation::TRaster &a, const rotation::TRaster &b)
{
    return a.SizeInBytes() == b.SizeInBytes() && std::memcmp(a.Bits(), b.Bits(), a.SizeInBytes()) == 0;
}

} // namespace

class RendererTest : public QObject {
    Q_OBJECT

private slots:
    void hugePagesOnlyWhereOffered_data();
    void hugePagesOnlyWhereOffered();
    void sameBytesAsTheProgram_data();
    void sameBytesAsTheProgram();
    void statsAddUp_data();
    void statsAddUp();
    void countsAreTheProgramsExplanations_data();
    void countsAreTheProgramsExplanations();
    void largerPictureScalesTheMappingAndTheText();
    void errorsKeepThePictureOfTheirMoment();
    void beforeIsCopiedOnlyWhenWanted();
    void fromPictureTakesTheTextsPlace_data();
    void fromPictureTakesTheTextsPlace();
    void startPictureIsReadOnTheWhite();
};

void RendererTest::hugePagesOnlyWhereOffered_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<bool>("offered");
    QTest::newRow("madvise") << QByteArray("always [madvise] never") << true;
    QTest::newRow("always") << QByteArray("[always] madvise never") << true;
    QTest::newRow("never") << QByteArray("always madvise [never]") << false;
    QTest::newRow("no such file") << QByteArray() << false;
}

void RendererTest::hugePagesOnlyWhereOffered()
{
    QFETCH(QByteArray, setting);
    QFETCH(bool, offered);
    QCOMPARE(rotation::render::HugePagesOffered(setting.toStdString()), offered);
}

void RendererTest::sameBytesAsTheProgram_data()
{
    QTest::addColumn<QString>("angle");
    for (const char *a : {"60", "-10", "0", "-60", "1e21", "2.5e1x"})
        QTest::newRow(a) << QString::fromLatin1(a);
}

void RendererTest::sameBytesAsTheProgram()
{
    QFETCH(QString, angle);
    TApplication application;
    CreateProgramWindows();
    Control_Panel->Edit1->setText(angle);
    QTest::mouseClick(Control_Panel->Button1, Qt::LeftButton);
    const TRenderer r = Rendered(angle.toStdString(), 500, false);
    const bool same = SameBytes(r.Surface.Bitmap, Draw2D->Bitmap);
    DestroyProgramWindows();
    QVERIFY(same);
}

void RendererTest::statsAddUp_data()
{
    QTest::addColumn<QString>("angle");
    QTest::addColumn<bool>("rescans");
    QTest::newRow("60") << "60" << false;
    QTest::newRow("-10") << "-10" << true;
    QTest::newRow("-60") << "-60" << true;
    QTest::newRow("180") << "180" << false;
}

void RendererTest::statsAddUp()
{
    QFETCH(QString, angle);
    QFETCH(bool, rescans);
    const TRenderer r = Rendered(angle.toStdString());
    const auto &s = r.Stats.Counts;
    QCOMPARE(s.Writes + s.Outside, s.Read);
    QCOMPARE(s.RotatedAgain > 0, rescans);
    // every pixel of the text is found; without rescans, nothing else
    long text = 0;
    const QImage before = rotation::qt::RasterToImage(r.Before);
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x)
            text += (before.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    if (rescans)
        QVERIFY(s.Read > text);
    else
        QCOMPARE(s.Read, text);
    if (angle == QLatin1String("180")) {
        QCOMPARE(s.Writes, 0L);
        QCOMPARE(r.Stats.Holes, 0L);
    } else {
        QVERIFY(r.Stats.Holes > 0);
    }
}

void RendererTest::countsAreTheProgramsExplanations_data()
{
    QTest::addColumn<QString>("angle");
    for (const char *a : {"60", "-10", "-60", "180", "1e21", "2.5e1x"})
        QTest::newRow(a) << QString::fromLatin1(a);
}

// --stats, the explanation's totals in the program's explain window and the
// page's (both made from the explanation of the picture on the screen) give
// the same counts: of the scan heard by a counter of its own, by the
// history's, and by the record of the program's "Draw".
void RendererTest::countsAreTheProgramsExplanations()
{
    QFETCH(QString, angle);
    const TRenderer counted = Rendered(angle.toStdString());
    TRenderOptions o;
    o.Angle = angle.toStdString();
    o.Stats = true;
    o.Explain = true;
    TRenderer explained(o);
    QVERIFY(explained.Run());

    TApplication application;
    CreateProgramWindows();
    Control_Panel->Edit1->setText(angle);
    QTest::mouseClick(Control_Panel->Button1, Qt::LeftButton);
    rotation::TExplainedPicture shown(*Draw2D, Draw2D->DrawRecord().Last());
    const rotation::TScanCounts program = shown.History().Counts();
    const long holes = shown.Explainer().CountHoles();
    const std::string totals = shown.Totals();
    const rotation::TRunFacts facts = shown.Facts();
    DestroyProgramWindows();

    QVERIFY(facts.ScanStarted);
    QCOMPARE(facts.Degrees, explained.Explainer().Facts().Degrees);
    QCOMPARE(facts.Radians, explained.Explainer().Facts().Radians);
    for (const rotation::TScanCounts &c : {counted.Stats.Counts, explained.Stats.Counts}) {
        QCOMPARE(c.Read, program.Read);
        QCOMPARE(c.Writes, program.Writes);
        QCOMPARE(c.Outside, program.Outside);
        QCOMPARE(c.OntoNonWhite, program.OntoNonWhite);
        QCOMPARE(c.RotatedAgain, program.RotatedAgain);
        QCOMPARE(c.WrittenMoreThanOnce, program.WrittenMoreThanOnce);
    }
    QCOMPARE(counted.Stats.Holes, holes);
    QCOMPARE(explained.Stats.Holes, holes);
    QCOMPARE(
        rotation::TotalsText(counted.Stats.Counts, counted.Stats.Holes, explained.History()->HighestGeneration()),
        totals);
}

void RendererTest::largerPictureScalesTheMappingAndTheText()
{
    const TRenderer big = Rendered("60", 1000, false);
    QCOMPARE(big.Surface.ScaleX, 312.5);
    QCOMPARE(big.Surface.ScaleY, 312.5);
    QCOMPARE(big.Surface.YMin, -0.7);
    QCOMPARE(big.Surface.Canvas.Font.Height, 200);
    // 312.5 * 0.8 + 62.5 is a hair above 312.5 (0.8 is stored a little
    // above 0.8): column 313
    QCOMPARE(big.Surface.WorldToPixelX(0.8), 313);
    QCOMPARE(TRenderer::ScaledFont(rotation::StartupTextFont(), 2).Height, 1);
    // a wide range of sizes runs; a one-pixel picture too
    for (int n : {1, 7, 64, 333}) {
        TRenderer r = Rendered("60", n, true);
        QVERIFY2(r.Error.empty(), r.Error.c_str());
        QCOMPARE(r.Surface.ImageWidth(), n);
    }
}

void RendererTest::errorsKeepThePictureOfTheirMoment()
{
    TRenderer overflow = Rendered("1e400");
    QCOMPARE(QString::fromStdString(overflow.Error), QStringLiteral("Floating point overflow"));
    // nothing was drawn: white, as the program shows before any "Draw"
    QVERIFY(SameBytes(overflow.Surface.Bitmap, overflow.Before));
    QCOMPARE(PictureOf(overflow).pixel(250, 300) & 0xFFFFFF, 0xFFFFFFu);

    TRenderer invalid = Rendered("1e6000");
    QCOMPARE(QString::fromStdString(invalid.Error), QStringLiteral("Invalid floating point operation"));
    QVERIFY(SameBytes(invalid.Surface.Bitmap, invalid.Before));
    QCOMPARE(PictureOf(invalid), PictureOf(Rendered("180"))); // cleared, text drawn, no copy
}

void RendererTest::beforeIsCopiedOnlyWhenWanted()
{
    // Without --before or --stats the picture is not copied at the scan's
    // start (at --size 4000 a copy is 64 MB); the result is the same.
    const TRenderer kept = Rendered("60", 500, false);
    for (const char *angle : {"60", "1e6000"}) {
        TRenderOptions o;
        o.Angle = angle;
        o.WantBefore = false;
        TRenderer r(o);
        const bool done = r.Run();
        QCOMPARE(r.Before.Width(), 0); // at the scan's start, or at an error before it
        QCOMPARE(done, r.ScanStarted);
        if (done)
            QVERIFY(SameBytes(r.Surface.Bitmap, kept.Surface.Bitmap));
    }
    QVERIFY(SameBytes(kept.Before, Rendered("180", 500, false).Surface.Bitmap)); // text, no copy
    // the counts need the copy and take it even when not asked
    TRenderOptions o;
    o.WantBefore = false;
    o.Stats = true;
    TRenderer counted(o);
    QVERIFY(counted.Run());
    QCOMPARE(counted.Before.Width(), 500);
    QVERIFY(counted.Stats.Holes > 0);
}

ROTATION_APP_TEST(RendererTest);

void RendererTest::fromPictureTakesTheTextsPlace_data()
{
    QTest::addColumn<QString>("angle");
    QTest::addColumn<QString>("error");
    QTest::newRow("60") << "60"
                        << "";
    QTest::newRow("-10, copies of copies") << "-10"
                                           << "";
    QTest::newRow("1e400 fails before the picture is touched") << "1e400"
                                                               << "Floating point overflow";
    QTest::newRow("1e6000 fails once the picture stands") << "1e6000"
                                                          << "Invalid floating point operation";
}

// --from: the picture that "Draw" leaves before its scan, given back, ends as
// "Draw" ends; an error leaves the picture of its step.
void RendererTest::fromPictureTakesTheTextsPlace()
{
    QFETCH(QString, angle);
    QFETCH(QString, error);
    const TRenderer text = Rendered(angle.toStdString());
    // The picture of a run on another angle: text and a copy, nothing like
    // the picture "Draw" would leave before the scan.
    TRenderOptions o;
    o.Angle = angle.toStdString();
    TRenderer from(o);
    from.From = Rendered("30").Surface.Bitmap;
    const rotation::TRaster start = from.From;
    QCOMPARE(from.Run(), error.isEmpty());
    QCOMPARE(QString::fromStdString(from.Error), error);
    if (error.isEmpty()) {
        TRenderer again(o);
        again.From = text.Before;
        QVERIFY(again.Run());
        QVERIFY(SameBytes(again.Surface.Bitmap, text.Surface.Bitmap));
        QVERIFY(SameBytes(from.Before, start));
    } else if (angle == "1e400") {
        QVERIFY(SameBytes(from.Surface.Bitmap, text.Surface.Bitmap)); // white, untouched
    } else {
        QVERIFY(SameBytes(from.Surface.Bitmap, start)); // the picture, no text, no copy
    }
}

// A picture with transparency is taken as drawn on white; grey and palette
// pictures come in as their colours.
void RendererTest::startPictureIsReadOnTheWhite()
{
    QTemporaryDir dir;
    QImage rgba(4, 4, QImage::Format_ARGB32);
    rgba.fill(Qt::transparent);
    rgba.setPixel(1, 2, qRgba(0, 0, 255, 255));
    rgba.setPixel(2, 2, qRgba(0, 0, 0, 128)); // half black on white
    QImage grey(4, 4, QImage::Format_Grayscale8);
    grey.fill(255);
    grey.setPixel(3, 0, qRgb(64, 64, 64));
    const QByteArray rgbaName = dir.filePath("rgba.png").toLocal8Bit();
    const QByteArray greyName = dir.filePath("grey.png").toLocal8Bit();
    QVERIFY(rgba.save(QString::fromLocal8Bit(rgbaName)) && grey.save(QString::fromLocal8Bit(greyName)));

    rotation::TRaster picture;
    std::string why;
    QCOMPARE(rotation::render::ReadStartPicture(rgbaName, 4, picture, why), TStartPictureResult::Read);
    const QImage read = rotation::qt::RasterToImage(picture);
    QCOMPARE(read.pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(read.pixel(1, 2), qRgb(0, 0, 255));
    QVERIFY(qRed(read.pixel(2, 2)) > 120 && qRed(read.pixel(2, 2)) < 135);
    QCOMPARE(rotation::render::ReadStartPicture(greyName, 4, picture, why), TStartPictureResult::Read);
    QCOMPARE(rotation::qt::RasterToImage(picture).pixel(3, 0), qRgb(64, 64, 64));
    QCOMPARE(rotation::qt::RasterToImage(picture).pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(rotation::render::ReadStartPicture(greyName, 5, picture, why), TStartPictureResult::WrongSize);
    QCOMPARE(QString::fromStdString(why), QStringLiteral("the picture is 4 x 4 pixels, not 5 x 5 (--size)"));
}

#include "renderer_test.moc"
