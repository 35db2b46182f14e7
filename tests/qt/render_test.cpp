// The renderer against the program: the same picture, byte for byte.
#include "app/application.h"
#include "app/controlpanel.h"
#include "app/graph2d_2005.h"
#include "qtsurface/rasterimage.h"
#include "render/imagefile.h"
#include "render/outputfile.h"
#include "render/rendercommandline.h"
#include "render/renderer.h"
#include "render/startpicture.h"

#include <QBuffer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using rotation::render::ImageFormatFor;
using rotation::render::ParseCommandLine;
using rotation::render::ResolveOutputTarget;
using rotation::render::TImageFormat;
using rotation::render::TOutputFile;
using rotation::render::TOutputTarget;
using rotation::render::TParsedCommandLine;
using rotation::render::TRenderer;
using rotation::render::TRenderOptions;
using rotation::render::TStartPictureResult;

namespace {

// Runs one whole render and hands the renderer back, so that a test can read its Surface, Before,
// Stats and Error afterwards. What Run() returns is dropped here: a caller that expects success
// has to look at Error. KeepBefore stays at the default of TRenderOptions, and several tests read
// Before from a run with stats off, so they depend on that default keeping the copy.
TRenderer Rendered(const std::string &angle, int size = 500, bool stats = true)
{
    TRenderOptions o;
    o.Angle = angle;
    o.Size = size;
    o.Stats = stats;
    TRenderer r(o);
    r.Run();
    return r;
}

// The list holds the arguments without the program's name in front: the first element is already
// an option.
TParsedCommandLine Parsed(const QByteArrayList &arguments)
{
    return ParseCommandLine(std::vector<QByteArray>(arguments.begin(), arguments.end()));
}

// The sizes are compared first, so that memcmp never runs past the end of the smaller picture.
// Only the byte count and the bytes are compared, not width and height, so the callers use it on
// pictures rendered at the same size.
bool SameBytes(const rotation::TRaster &a, const rotation::TRaster &b)
{
    return a.SizeInBytes() == b.SizeInBytes() && std::memcmp(a.Bits(), b.Bits(), a.SizeInBytes()) == 0;
}

// WriteOnly on a QFile empties a file that is already there, so the content ends up as exactly
// these bytes. A short write counts as a failure; the file is closed when f goes out of scope.
bool WriteWhole(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as an empty array, just like an empty file. The tests
// therefore compare the result with content that is not empty, so that a file that has gone cannot
// pass.
QByteArray ReadWhole(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Qt Test calls the private slots in the order of their declaration, and a slot with a partner
// named _data once for each row of it. The slots share no members: each builds its own renderers,
// folders and files, so that one can be run alone.
class RenderTest : public QObject {
    Q_OBJECT

private slots:
    void sameBytesAsTheProgram_data();
    void sameBytesAsTheProgram();
    void statsAddUp_data();
    void statsAddUp();
    void largerPictureScalesTheMappingAndTheText();
    void errorsKeepThePictureOfTheirMoment();
    void beforeIsCopiedOnlyWhenWanted();
    void fromPictureTakesTheTextsPlace_data();
    void fromPictureTakesTheTextsPlace();
    void startPictureIsReadOnTheWhite();
    void commandLineRejects_data();
    void commandLineRejects();
    void commandLineTakesValuesAsGiven();
    void filesReadBackAsThePicture_data();
    void filesReadBackAsThePicture();
    void failingDeviceIsReported_data();
    void failingDeviceIsReported();
    void outputTargets();
    void outputFileReplacesOnlyWhenFinished();
    void replacedFileLosesTheSetIdBits_data();
    void replacedFileLosesTheSetIdBits();
    void outputFilesArePutInPlaceTogether_data();
    void outputFilesArePutInPlaceTogether();
};

// The text is both the row's name and what is typed into the angle field. Besides plain angles
// there are a very large one and one with a letter after the number, so that the reading of the
// text is compared as well as the drawing.
void RenderTest::sameBytesAsTheProgram_data()
{
    QTest::addColumn<QString>("angle");
    for (const char *a : {"60", "-10", "0", "-60", "1e21", "2.5e1x"})
        QTest::newRow(a) << QString::fromLatin1(a);
}

// Drives the real windows: the angle is typed into Edit1, Button1 is clicked, and the bitmap of
// Draw2D is compared with that of a renderer given the same text. The renderer's size of 500 has
// to match the program's picture, or SameBytes fails on the byte count alone.
void RenderTest::sameBytesAsTheProgram()
{
    QFETCH(QString, angle);
    TApplication application;
    CreateProgramWindows();
    Control_Panel->Edit1->setText(angle);
    QTest::mouseClick(Control_Panel->Button1, Qt::LeftButton);
    const TRenderer r = Rendered(angle.toStdString(), 500, false);
    // The result is kept in a bool and checked only after the windows are destroyed. QVERIFY
    // returns from the function when it fails, so checking here would leave the windows standing
    // for the next row.
    const bool same = SameBytes(r.Surface.Bitmap, Draw2D->Bitmap);
    DestroyProgramWindows();
    QVERIFY(same);
}

// The column rescans says whether the scan is expected to meet pixels that it has plotted itself
// and rotate them once more.
void RenderTest::statsAddUp_data()
{
    QTest::addColumn<QString>("angle");
    QTest::addColumn<bool>("rescans");
    QTest::newRow("60") << "60" << false;
    QTest::newRow("-10") << "-10" << true;
    QTest::newRow("-60") << "-60" << true;
    QTest::newRow("180") << "180" << false;
}

// Checks the counters against each other and against a count of the text made here, independently
// of the renderer: a pixel found non-white is either plotted or dropped, so Plotted + Dropped has
// to give NonWhite.
void RenderTest::statsAddUp()
{
    QFETCH(QString, angle);
    QFETCH(bool, rescans);
    const TRenderer r = Rendered(angle.toStdString());
    const auto &s = r.Stats;
    QCOMPARE(s.Plotted + s.Dropped, s.NonWhite);
    // Comparing the truth of "> 0" with the column checks both directions: -10 has to rotate some
    // pixels again, and 60 has to rotate none.
    QCOMPARE(s.RotatedAgain > 0, rescans);
    // every pixel of the text is found; without rescans, nothing else
    long text = 0;
    const QImage before = rotation::qt::RasterToImage(r.Before);
    // pixel() returns the colour with the alpha byte on top, so the mask leaves red, green and
    // blue to compare with white. The comparison adds 1 for a coloured pixel and 0 for a white
    // one.
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x)
            text += (before.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    // Copies that the scan meets again are counted as non-white too, so NonWhite rises above the
    // count of the text. Without them the two numbers have to be equal, not just close.
    if (rescans)
        QVERIFY(s.NonWhite > text);
    else
        QCOMPARE(s.NonWhite, text);
    // At 180 no rotated pixel lands in the picture. With Plotted at 0, the sum checked above makes
    // Dropped equal to NonWhite, and with no copy there can be no holes in one.
    if (angle == QLatin1String("180")) {
        QCOMPARE(s.Plotted, 0L);
        QCOMPARE(s.Holes, 0L);
    } else {
        QVERIFY(s.Holes > 0);
    }
}

// At 1000 pixels, twice the usual 500, the text has to grow with the mapping: the start-up font's
// height of 100 becomes 200, while YMin, a world coordinate, stays where it is.
void RenderTest::largerPictureScalesTheMappingAndTheText()
{
    const TRenderer big = Rendered("60", 1000, false);
    QCOMPARE(big.Surface.ScaleX, 312.5);
    QCOMPARE(big.Surface.ScaleY, 312.5);
    QCOMPARE(big.Surface.YMin, -0.7);
    QCOMPARE(big.Surface.Canvas.Font.Height, 200);
    // 312.5 * 0.8 + 62.5 is a hair above 312.5 (0.8 is stored a little
    // above 0.8): column 313
    QCOMPARE(big.Surface.WorldToPixelX(0.8), 313);
    // In proportion, a height of 100 at size 2 would be 100 * 2 / 500 = 0.4 and round to 0. The
    // expected 1 is the lower limit that keeps the font at a real height for tiny pictures.
    QCOMPARE(TRenderer::ScaledFont(rotation::StartupTextFont(), 2).Height, 1);
    // a wide range of sizes runs; a one-pixel picture too
    for (int n : {1, 7, 64, 333}) {
        // Stats are on, so the copy at the scan's start and the counting run at these sizes too,
        // not only the drawing.
        TRenderer r = Rendered("60", n, true);
        QVERIFY2(r.Error.empty(), r.Error.c_str());
        QCOMPARE(r.Surface.ImageWidth(), n);
    }
}

// The two angles fail at different steps, and the picture left behind shows which. 1e400 is above
// the largest double, about 1.8e308, but would fit the 80-bit extended type, whose limit is about
// 1.2e4932; 1e6000 is above both.
void RenderTest::errorsKeepThePictureOfTheirMoment()
{
    TRenderer overflow = Rendered("1e400");
    QCOMPARE(QString::fromStdString(overflow.Error), QStringLiteral("Floating point overflow"));
    // nothing was drawn: white, as the program shows before any "Draw"
    QVERIFY(SameBytes(overflow.Surface.Bitmap, overflow.Before));
    // SameBytes would also hold if both pictures had the text in them, so one pixel inside the
    // text's area is checked for white as well.
    QCOMPARE(overflow.Picture().pixel(250, 300) & 0xFFFFFF, 0xFFFFFFu);

    TRenderer invalid = Rendered("1e6000");
    QCOMPARE(QString::fromStdString(invalid.Error), QStringLiteral("Invalid floating point operation"));
    QVERIFY(SameBytes(invalid.Surface.Bitmap, invalid.Before));
    // A run at 180 draws the text and plots no copy (statsAddUp checks that), so its finished
    // picture serves as the expected one for a run that stops between the text and the scan.
    QCOMPARE(invalid.Picture(), Rendered("180").Picture()); // cleared, text drawn, no copy
}

void RenderTest::beforeIsCopiedOnlyWhenWanted()
{
    // Without --before or --stats the picture is not copied at the scan's
    // start (at --size 4000 a copy is 64 MB); the result is the same.
    const TRenderer kept = Rendered("60", 500, false);
    // 60 runs to the end, 1e6000 fails before its scan starts. A width of 0 means that Before was
    // never filled, and it has to stay so in both cases.
    for (const char *angle : {"60", "1e6000"}) {
        TRenderOptions o;
        o.Angle = angle;
        o.KeepBefore = false;
        TRenderer r(o);
        const bool done = r.Run();
        QCOMPARE(r.Before.Width(), 0); // at the scan's start, or at an error before it
        // For these two angles, Run() succeeds exactly when the scan was started: both are true
        // for 60 and both false for 1e6000.
        QCOMPARE(done, r.ScanStarted);
        if (done)
            QVERIFY(SameBytes(r.Surface.Bitmap, kept.Surface.Bitmap));
    }
    QVERIFY(SameBytes(kept.Before, Rendered("180", 500, false).Surface.Bitmap)); // text, no copy
    // the counts need the copy and take it even when not asked
    TRenderOptions o;
    // Asks for two things that contradict each other: no copy, but counts. Stats has to win,
    // because the counts compare the finished picture with the one before the scan.
    o.KeepBefore = false;
    o.Stats = true;
    TRenderer counted(o);
    QVERIFY(counted.Run());
    QCOMPARE(counted.Before.Width(), 500);
    QVERIFY(counted.Stats.Holes > 0);
}

// The error column holds the whole message expected from Run(). -10 is here because its scan reads
// pixels that it has plotted itself, so the order of the scan matters to the result.
void RenderTest::fromPictureTakesTheTextsPlace_data()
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
void RenderTest::fromPictureTakesTheTextsPlace()
{
    QFETCH(QString, angle);
    QFETCH(QString, error);
    // The reference: an ordinary run that draws the text itself. Its Before is the picture at the
    // scan's start, its Surface the finished one or the one left by the error.
    const TRenderer text = Rendered(angle.toStdString());
    // The picture of a run on another angle: text and a copy, nothing like
    // the picture "Draw" would leave before the scan.
    TRenderOptions o;
    o.Angle = angle.toStdString();
    TRenderer from(o);
    // From is a member of the renderer, not an option, so it has to be set between construction
    // and Run().
    from.From = Rendered("30").Surface.Bitmap;
    // A copy taken before Run(), so that the checks below do not depend on what the run does with
    // From.
    const rotation::TRaster start = from.From;
    QCOMPARE(from.Run(), error.isEmpty());
    QCOMPARE(QString::fromStdString(from.Error), error);
    if (error.isEmpty()) {
        TRenderer again(o);
        // The round trip: the picture saved at the scan's start goes in, and the scan alone has to
        // produce the same final bytes as the run that drew the text.
        again.From = text.Before;
        QVERIFY(again.Run());
        QVERIFY(SameBytes(again.Surface.Bitmap, text.Surface.Bitmap));
        // The given picture has to reach the scan unchanged: a clearing or a text drawn over it
        // would show here.
        QVERIFY(SameBytes(from.Before, start));
    } else if (angle == "1e400") {
        // 1e400 fails before the given picture is put on the surface, so the result equals that of
        // the run without From, not start.
        QVERIFY(SameBytes(from.Surface.Bitmap, text.Surface.Bitmap)); // white, untouched
    } else {
        QVERIFY(SameBytes(from.Surface.Bitmap, start)); // the picture, no text, no copy
    }
}

// A picture with transparency is taken as drawn on white; grey and palette
// pictures come in as their colours.
void RenderTest::startPictureIsReadOnTheWhite()
{
    QTemporaryDir dir;
    QImage rgba(4, 4, QImage::Format_ARGB32);
    // Transparent pixels have the colour value 0, so a reader that merely dropped the alpha would
    // give black at (0, 0). The white expected there shows that the picture is really laid over
    // white.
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
    // Black at alpha 128 over white gives 255 * (255 - 128) / 255 = 127. The range from 121 to 134
    // leaves room for the rounding of the blending.
    QVERIFY(qRed(read.pixel(2, 2)) > 120 && qRed(read.pixel(2, 2)) < 135);
    QCOMPARE(rotation::render::ReadStartPicture(greyName, 4, picture, why), TStartPictureResult::Read);
    QCOMPARE(rotation::qt::RasterToImage(picture).pixel(3, 0), qRgb(64, 64, 64));
    QCOMPARE(rotation::qt::RasterToImage(picture).pixel(0, 0), qRgb(255, 255, 255));
    // The expected size is a single number, as the program's pictures are square. The same 4 x 4
    // file that was read at 4 is refused at 5, and the message names both sizes and the option to
    // change.
    QCOMPARE(rotation::render::ReadStartPicture(greyName, 5, picture, why), TStartPictureResult::WrongSize);
    QCOMPARE(QString::fromStdString(why), QStringLiteral("the picture is 4 x 4 pixels, not 5 x 5 (--size)"));
}

// The rows give the complete message, so a change of wording in the parser has to be made here
// too. Rows about another option still carry "-o a.png", because otherwise the demand for an
// output could be the message that comes back.
void RenderTest::commandLineRejects_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QString>("message");
    const QByteArray o = "-o", out = "a.png";
    QTest::newRow("unknown long option") << QByteArrayList{"--bogus", o, out} << "unknown option '--bogus'";
    QTest::newRow("unknown short option") << QByteArrayList{"-x", o, out} << "unknown option '-x'";
    QTest::newRow("value missing at the end") << QByteArrayList{o} << "-o needs a value";
    QTest::newRow("flag given a value") << QByteArrayList{"--stats=yes", o, out} << "--stats takes no value";
    QTest::newRow("stray argument") << QByteArrayList{o, out, "b.png"} << "unexpected argument 'b.png'";
    // After "--" even a known option is an ordinary argument, and ordinary arguments are refused,
    // so --stats is reported as unexpected instead of being switched on.
    QTest::newRow("-- ends the options")
        << QByteArrayList{o, out, "--", "--stats"} << "unexpected argument '--stats'";
    QTest::newRow("no output") << QByteArrayList{"-a", "60"} << "-o FILE is required";
    QTest::newRow("empty output") << QByteArrayList{o, ""} << "-o needs a file name, not an empty one";
    QTest::newRow("empty before") << QByteArrayList{"--before=", o, out}
                                  << "--before needs a file name, not an empty one";
    QTest::newRow("empty from") << QByteArrayList{"--from", "", o, out}
                                << "--from needs a file name, not an empty one";
    QTest::newRow("empty frames") << QByteArrayList{"--frames", "", o, out}
                                  << "--frames needs a folder name, not an empty one";
    QTest::newRow("empty font") << QByteArrayList{"-f", "", o, out}
                                << "--font needs a face name, not an empty one";
    QTest::newRow("every without frames")
        << QByteArrayList{"--every", "5", o, out} << "--every needs --frames or -o FILE.gif";
    QTest::newRow("overwrite without frames")
        << QByteArrayList{"--overwrite", o, out} << "--overwrite needs --frames";
    // one of two places to write to would be dropped
    QTest::newRow("-o twice") << QByteArrayList{o, out, o, "b.png"}
                              << "-o is given more than once: 'a.png' and 'b.png'";
    // Both spellings count as the same option: the message calls it -o even where --output was
    // written, and lists the values in the order given.
    QTest::newRow("-o twice, spelt two ways")
        << QByteArrayList{"--output=b.png", "-oa.png"} << "-o is given more than once: 'b.png' and 'a.png'";
    QTest::newRow("--before twice") << QByteArrayList{"--before", "b.png", "--before", "c.png", o, out}
                                    << "--before is given more than once: 'b.png' and 'c.png'";
    QTest::newRow("--frames twice") << QByteArrayList{"--frames", "d", "--frames", "e", o, out}
                                    << "--frames is given more than once: 'd' and 'e'";
    // A GIF frame lasts 65535 hundredths of a second at most. 5 frames of
    // 500 rows at --every 100: 3276.75 s is 65535 each, 3276.76 s needs one
    // of 65536 (the delays add up to the play time exactly); one frame of
    // 64 rows: 655.36 s.
    const QString longest = "--duration '%1' would show a frame for %2 s; a GIF frame lasts 655.35 s at most "
                            "(more frames: a smaller --every)";
    // 500 rows at 100 a frame make 5 frames. 327676 hundredths shared among them are four frames
    // of 65535 and one of 65536, and the message reports that longest one as 655.36 s.
    QTest::newRow("duration a hundredth past the longest frame")
        << QByteArrayList{"--duration", "3276.76", "--every", "100", o, "a.gif"}
        << longest.arg("3276.76", "655.36");
    QTest::newRow("duration of the longest, one frame")
        << QByteArrayList{"--size", "64", "--every", "64", "--duration", "655.36", o, "a.gif"}
        << longest.arg("655.36", "655.36");
    // 3600 s over 5 frames are 720 s each, far past the limit.
    QTest::newRow("duration of an hour over 5 frames")
        << QByteArrayList{"--every", "100", "--duration", "3600", o, "a.gif"} << longest.arg("3600", "720.00");
    const QString size = "--size wants a whole number from 1 to 20000, not '%1'";
    // Blanks on either side, trailing letters and hexadecimal are refused rather than skipped
    // over. 0 and 20001 lie just outside the range, and the number of 20 digits does not fit 64
    // bits, so it must not wrap round into a valid size. The tab is replaced in the expected text
    // because messages show control characters as \x09.
    for (const char *bad : {" 5", "5 ", "\t5", "5x", "0", "20001", "-3", "", "0x10", "99999999999999999999"})
        QTest::addRow("size '%s'", bad)
            << QByteArrayList{"--size", bad, o, out} << size.arg(QString::fromLatin1(bad).replace('\t', "\\x09"));
    QTest::newRow("height past the limit") << QByteArrayList{"--height", "-2001", o, out}
                                           << "--height wants a whole number from -2000 to 2000, not '-2001'";
    QTest::newRow("every zero") << QByteArrayList{"--frames", "d", "--every", "0", o, out}
                                << "--every wants a whole number from 1 to 20000, not '0'";
    QTest::newRow("colour by name") << QByteArrayList{"--color", "red", o, out}
                                    << "--color wants #RRGGBB, not 'red'";
    QTest::newRow("colour too short") << QByteArrayList{"--color", "#fff", o, out}
                                      << "--color wants #RRGGBB, not '#fff'";
    QTest::newRow("colour with a blank")
        << QByteArrayList{"--color", "#00000 ", o, out} << "--color wants #RRGGBB, not '#00000 '";
    QTest::newRow("unknown format") << QByteArrayList{o, "a.tif"}
                                    << "cannot tell the image format of 'a.tif': use .png, .bmp, .ppm or .gif";
    // Only the last part of the path counts: the .png belongs to the folder, and the file name
    // "picture" has no extension.
    QTest::newRow("no extension")
        << QByteArrayList{o, "dir.png/picture"}
        << "cannot tell the image format of 'dir.png/picture': use .png, .bmp, .ppm or .gif";
    QTest::newRow("before's format") << QByteArrayList{"--before", "b.txt", o, out}
                                     << "cannot tell the image format of 'b.txt': use .png, .bmp, .ppm or .gif";
    // bytes that are not text, and escapes that would drive a terminal
    QTest::newRow("unprintable bytes quoted")
        << QByteArrayList{o, "bad\xff\x1b[31m.tif"}
        << "cannot tell the image format of 'bad\\xff\\x1b[31m.tif': use .png, "
           ".bmp, .ppm or .gif";
    // Of the 100 digits the message shows the first 60 and then three dots, so that a long value
    // cannot flood the output.
    QTest::newRow("long value cut") << QByteArrayList{"--size", QByteArray(100, '7'), o, out}
                                    << size.arg(QString(60, '7') + "...");
}

void RenderTest::commandLineRejects()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QString, message);
    const TParsedCommandLine p = Parsed(arguments);
    QCOMPARE(p.Action, TParsedCommandLine::TAction::UsageError);
    QCOMPARE(QString::fromStdString(p.Error), message);
}

void RenderTest::commandLineTakesValuesAsGiven()
{
    using TAction = TParsedCommandLine::TAction;
    // attached, separate and "=" values, and values that start with "-"
    for (const QByteArrayList &args :
         {QByteArrayList{"-a-60", "-o", "a.png"}, QByteArrayList{"-a", "-60", "-oa.png"},
          QByteArrayList{"--angle=-60", "--output=a.png"},
          QByteArrayList{"--angle", "-60", "-o", "a.png", "--"}}) {
        // The four spellings have to give the same result. "-60" is taken as the value of -a
        // although it looks like an option, and a "--" at the end with nothing after it does no
        // harm.
        const TParsedCommandLine p = Parsed(args);
        QCOMPARE(p.Action, TAction::Render);
        QCOMPARE(p.Args.Render.Angle, std::string("-60"));
        QCOMPARE(p.Args.Output, QByteArray("a.png"));
    }
    // file names and texts are the bytes given, whatever their encoding
    const TParsedCommandLine p = Parsed({"-o",     "bad\xff.png", "--before",        "b\xc3\xa1.PPM", "-a",
                                         "60\xb0", "-f",          "Times New Roman", "--height",      "-90",
                                         "--size", "+64",         "--frames",        "d\xfe",         "--every",
                                         "7",      "--stats",     "--bold",          "--color",       "#C80000"});
    QCOMPARE(p.Action, TAction::Render);
    QCOMPARE(p.Args.Output, QByteArray("bad\xff.png"));
    QCOMPARE(p.Args.Before, QByteArray("b\xc3\xa1.PPM"));
    QCOMPARE(p.Args.Frames, QByteArray("d\xfe"));
    QCOMPARE(p.Args.Render.Angle, std::string("60\xb0"));
    QCOMPARE(p.Args.Render.Font.Name, std::string("Times New Roman"));
    QCOMPARE(p.Args.Render.Font.Height, -90);
    QCOMPARE(p.Args.Render.Size, 64);
    QCOMPARE(p.Args.Every, 7);
    // --stats is stored twice, for the command line and for the renderer's options. KeepBefore is
    // set because this command line asks for --before.
    QVERIFY(p.Args.Stats && p.Args.Render.Stats && p.Args.Render.KeepBefore && p.Args.Render.Font.Bold);
    // C8 is 200 in hexadecimal: the option writes red first, and RGBToColor takes red first as
    // well.
    QCOMPARE(p.Args.Render.Font.Color, rotation::RGBToColor(200, 0, 0));
    QVERIFY(!p.Args.Overwrite);
    QVERIFY(Parsed({"--frames", "d", "--overwrite", "-o", "a.png"}).Args.Overwrite);
    // the longest frame a GIF can show, just: 65535 hundredths
    for (const QByteArrayList &args :
         {QByteArrayList{"--duration", "3276.75", "--every", "100", "-o", "a.gif"},
          QByteArrayList{"--size", "64", "--every", "64", "--duration", "655.35", "-o", "a.gif"}}) {
        const TParsedCommandLine longest = Parsed(args);
        QVERIFY2(longest.Action == TAction::Render, longest.Error.c_str());
    }
    // help and version win over a missing -o
    QCOMPARE(Parsed({"-h"}).Action, TAction::Help);
    // No -o is given here or in the row for -h, which would be a usage error on its own, so these
    // actions have to be decided before the check for an output.
    QCOMPARE(Parsed({"-a", "5", "--version"}).Action, TAction::Version);
    // the defaults are the program's
    const TParsedCommandLine d = Parsed({"-o", "a.bmp"});
    QCOMPARE(d.Args.Render.Angle, std::string("60"));
    QVERIFY(d.Args.Render.Font == rotation::StartupTextFont());
    QCOMPARE(d.Args.Render.Size, 500);
    // With neither --before nor --stats the parser switches KeepBefore off, unlike the default of
    // TRenderOptions that Rendered() relies on.
    QVERIFY(!d.Args.Render.KeepBefore && !d.Args.Render.Stats);
}

// The upper-case name checks that the format is found whatever the case of the extension.
void RenderTest::filesReadBackAsThePicture_data()
{
    QTest::addColumn<QByteArray>("name");
    for (const char *name : {"a.png", "a.bmp", "a.ppm", "A.PNG"})
        QTest::newRow(name) << QByteArray(name);
}

void RenderTest::filesReadBackAsThePicture()
{
    QFETCH(QByteArray, name);
    // 37 pixels: rows of 111 bytes, padded to 112 in the picture, not in PPM;
    // -10 gives red copies, so a swap of red and blue shows.
    const TRenderer r = Rendered("-10", 37, false);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    std::string why;
    // ImageFormatFor may find no format, and its result is dereferenced without a check: a name
    // added to the rows has to have a known extension.
    QVERIFY(WriteImage(r.Surface.Bitmap, *ImageFormatFor(name), buffer, why));
    QImage read;
    QVERIFY(read.loadFromData(buffer.data()));
    // A loaded picture comes in the pixel format its file suggests, and QImage's comparison fails
    // on different formats, so it is converted before it is compared with Picture().
    QCOMPARE(read.convertToFormat(QImage::Format_RGB32), r.Picture());
    // 3780 dots per metre are 96 dpi: 96 / 0.0254 = 3779.5, rounded.
    if (!name.endsWith("ppm")) // PPM has no resolution
        QCOMPARE(read.dotsPerMeterX(), 3780);
}

// The format travels through the table as an int, which Qt Test can store without registering the
// enumeration, and is cast back in the test.
void RenderTest::failingDeviceIsReported_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("png") << int(TImageFormat::Png);
    QTest::newRow("bmp") << int(TImageFormat::Bmp);
    QTest::newRow("ppm") << int(TImageFormat::Ppm);
}

void RenderTest::failingDeviceIsReported()
{
    // /dev/full takes nothing: every write fails with ENOSPC.
    QFETCH(int, format);
    QFile full(QStringLiteral("/dev/full"));
    // Unbuffered matters: with a buffer QFile would accept the bytes and the error would come only
    // when they are flushed, perhaps after WriteImage had returned.
    QVERIFY2(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered),
             qPrintable(QLatin1String("Linux always has /dev/full: ") + full.errorString()));
    const TRenderer r = Rendered("60", 64, false);
    std::string why;
    QVERIFY(!WriteImage(r.Surface.Bitmap, TImageFormat(format), full, why));
    QVERIFY(!why.empty());
    QVERIFY2(full.errorString().contains(QLatin1String("No space left on device")),
             qPrintable(full.errorString()));
}

void RenderTest::outputTargets()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray d = QFile::encodeName(dir.path());
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement. An empty file is enough, as only names are resolved here.
    QFile(dir.filePath("file.png")).open(QIODevice::WriteOnly);
    QDir(dir.path()).mkdir("folder.png");
    QVERIFY(mkfifo(d + "/fifo.png", 0600) == 0);
    // The links hold relative names, which the system looks up in the link's own folder, so they
    // work wherever the temporary folder lies. link.png leads to a file, chain.png to a link,
    // dangling.png to a name that does not exist yet, and the two loops to each other.
    QVERIFY(symlink("file.png", d + "/link.png") == 0);
    QVERIFY(symlink("link.png", d + "/chain.png") == 0);
    QVERIFY(symlink("missing.png", d + "/dangling.png") == 0);
    QVERIFY(symlink("loop-b.png", d + "/loop-a.png") == 0);
    QVERIFY(symlink("loop-a.png", d + "/loop-b.png") == 0);
    // One name and what should become of it. For a refused name, why is only the start of the
    // expected message; for an accepted one it is not looked at.
    struct TCase {
        const char *name;
        const char *lands; // the file replaced, or nullptr when refused
        const char *why;
    };
    // A link is followed to its end, so the file behind it is replaced and the link itself stays.
    // For dangling.png that is missing.png, which would be created. "file.png/x.png" uses a file
    // as a folder, so the lookup itself fails.
    for (const TCase &c :
         {TCase{"file.png", "file.png", ""}, TCase{"new.png", "new.png", ""}, TCase{"link.png", "file.png", ""},
          TCase{"chain.png", "file.png", ""}, TCase{"dangling.png", "missing.png", ""},
          TCase{"folder.png", nullptr, "it is a folder"}, TCase{"fifo.png", nullptr, "not a regular file"},
          TCase{"loop-a.png", nullptr, "Too many levels of symbolic links"},
          TCase{"file.png/x.png", nullptr, "Not a directory"}}) {
        TOutputTarget t;
        std::string why;
        const bool ok = ResolveOutputTarget(d + '/' + c.name, t, why);
        QVERIFY2(ok == (c.lands != nullptr), c.name);
        // The expected Key is the folder's canonical path plus the final name. The folder alone is
        // made canonical, because canonicalFilePath() returns an empty string for a file that does
        // not exist, such as new.png or missing.png.
        if (ok)
            QCOMPARE(t.Key, QFile::encodeName(QFileInfo(dir.path()).canonicalFilePath()) + '/' + c.lands);
        else
            QVERIFY2(QByteArray::fromStdString(why).startsWith(c.why), why.c_str());
    }
}

void RenderTest::outputFileReplacesOnlyWhenFinished()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath("kept.png"));
    {
        QFile f(dir.filePath("kept.png"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // A mode that is unlikely to come from the default for new files, so that finding it again at
    // the end shows it was carried over.
    QVERIFY(chmod(path, 0640) == 0);
    TOutputTarget target;
    std::string why;
    QVERIFY(ResolveOutputTarget(path, target, why));
    {
        // written but dropped before it is put in place: nothing changes
        TOutputFile file(target);
        QVERIFY(file.Open());
        QCOMPARE(file.write("new bytes"), 9);
        // Finish() completes the writing but does not touch the target. The file is then destroyed
        // without Commit() or ReplaceAll(), which has to discard the new bytes.
        QVERIFY(file.Finish());
    }
    // Hidden entries are listed too, because the temporary files have names that start with a dot.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.png"});
    QFile old(dir.filePath("kept.png"));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
    old.close();
    {
        TOutputFile file(target);
        QVERIFY(file.Open());
        file.write(QByteArray(200000, 'x')); // more than the buffer holds
        // Commit() is called without an earlier Finish(), so it has to write out what is still in
        // the buffer before it replaces the target.
        QVERIFY(file.Commit());
    }
    QCOMPARE(QFileInfo(dir.filePath("kept.png")).size(), 200000);
    struct stat st {};
    QVERIFY(stat(path, &st) == 0);
    // The mask 07777 takes the file type off st_mode and leaves the permissions with the set-ID
    // and sticky bits.
    QCOMPARE(st.st_mode & 07777, 0640u); // the mode of the file replaced
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.png"});
}

// The second column is the first without 06000, the two set-ID bits: 04755 becomes 0755, and 07711
// becomes 01711, as the sticky bit of 01000 stays.
void RenderTest::replacedFileLosesTheSetIdBits_data()
{
    QTest::addColumn<uint>("mode");
    QTest::addColumn<uint>("kept");
    QTest::newRow("set-user-ID") << 04755u << 0755u;
    QTest::newRow("set-group-ID") << 02750u << 0750u;
    QTest::newRow("both, and sticky") << 07711u << 01711u;
}

void RenderTest::replacedFileLosesTheSetIdBits()
{
    // A picture written over a program keeps the program's mode, but not
    // the right to run with its owner's or group's rights.
    QFETCH(uint, mode);
    QFETCH(uint, kept);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(WriteWhole(dir.filePath("tool"), "#!/bin/sh\n"));
    const QByteArray path = QFile::encodeName(dir.filePath("tool"));
    QVERIFY(chmod(path, mode) == 0);
    struct stat st {};
    QVERIFY(stat(path, &st) == 0);
    // A system may refuse or drop these bits at chmod. Without this check the test could pass with
    // nothing there to be removed.
    QCOMPARE(st.st_mode & 07777, mode); // the bits are there to lose
    TOutputTarget target;
    std::string why;
    QVERIFY(ResolveOutputTarget(path, target, why));
    TOutputFile file(target);
    QVERIFY(file.Open());
    file.write("picture");
    QVERIFY(file.Commit());
    QVERIFY(stat(path, &st) == 0);
    QCOMPARE(st.st_mode & 07777, kept);
    QCOMPARE(ReadWhole(dir.filePath("tool")), QByteArray("picture"));
}

void RenderTest::outputFilesArePutInPlaceTogether_data()
{
    // What happens to the second file's name while both are being written;
    // the message that names it, or empty when both are put in place.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("error");
    QTest::newRow("nothing") << ""
                             << "";
    QTest::newRow("a folder in its place") << "folder"
                                           << "it is a folder";
    QTest::newRow("a FIFO in its place") << "fifo"
                                         << "not a regular file";
    QTest::newRow("its link led elsewhere") << "relink"
                                            << "the name leads to another file now";
}

void RenderTest::outputFilesArePutInPlaceTogether()
{
    // -o and --before: both replaced, or, when the second can no longer be
    // replaced, neither, and no temporary file left.
    QFETCH(QString, change);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray d = QFile::encodeName(dir.path());
    QVERIFY(WriteWhole(dir.filePath("first.png"), "old first"));
    QVERIFY(WriteWhole(dir.filePath("real.png"), "old second"));
    QVERIFY(WriteWhole(dir.filePath("other.png"), "other"));
    QVERIFY(symlink("real.png", d + "/second.png") == 0);
    // The files are held by pointer, so their addresses stay the same while the vector grows;
    // ReplaceAll() takes those addresses.
    std::vector<std::unique_ptr<TOutputFile>> files;
    for (const char *name : {"first.png", "second.png"}) {
        TOutputTarget target;
        std::string why;
        QVERIFY(ResolveOutputTarget(d + '/' + name, target, why));
        files.push_back(std::make_unique<TOutputFile>(target));
        QVERIFY(files.back()->Open());
        files.back()->write(QByteArray("new ") + name);
        // Both files are fully written before either target is touched, so an error in writing
        // would show while the old files are still in place.
        QVERIFY(files.back()->Finish());
    }
    // The link second.png leads here. Changing this path, or the link, after the target was
    // resolved shows that ReplaceAll() looks at the target again instead of relying on the earlier
    // answer.
    const QByteArray second = d + "/real.png";
    if (change == "folder") {
        QVERIFY(unlink(second) == 0 && mkdir(second, 0700) == 0);
    } else if (change == "fifo") {
        QVERIFY(unlink(second) == 0 && mkfifo(second, 0600) == 0);
    } else if (change == "relink") {
        // real.png itself stays as it was; only the link now leads to other.png. Replacing either
        // of them would be wrong, so the name is refused.
        QVERIFY(unlink(d + "/second.png") == 0 && symlink("other.png", d + "/second.png") == 0);
    }
    const bool replaced = TOutputFile::ReplaceAll({files[0].get(), files[1].get()});
    QCOMPARE(replaced, error.isEmpty());
    QVERIFY2(files[1]->Error().find(error.toStdString()) != std::string::npos, files[1]->Error().c_str());
    // The error belongs to the second file alone. The first could have been replaced, and still
    // has to keep its old bytes when the second is refused.
    QVERIFY(files[0]->Error().empty());
    QCOMPARE(ReadWhole(dir.filePath("first.png")),
             replaced ? QByteArray("new first.png") : QByteArray("old first"));
    // Read only after a replacement: in the other rows this name may be a folder or a FIFO, and
    // opening a FIFO for reading would wait for a writer that never comes.
    if (replaced)
        QCOMPARE(ReadWhole(dir.filePath("real.png")), QByteArray("new second.png"));
    QCOMPARE(ReadWhole(dir.filePath("other.png")), QByteArray("other"));
    // Destroys the output files before the folder is listed, as their temporary files need not be
    // gone until then.
    files.clear();
    QCOMPARE(QDir(dir.path()).entryList({".rotation-render-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
}

// Written out instead of using QTEST_MAIN, because the application object has to be a
// TGuardedQApplication. It is created before the test, since the windows of sameBytesAsTheProgram
// need it, and the result of qExec, 0 when nothing failed, becomes the exit code.
int main(int argc, char **argv)
{
    TGuardedQApplication app(argc, argv);
    RenderTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "render_test.moc"
