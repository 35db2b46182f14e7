// The scan as an animated GIF, read back with giflib: its frames are the
// pictures of the scan, its timing is the one asked for; and the options
// that shape it.
#include "gifdecode.h"
#include "qtsurface/rasterimage.h"
#include "render/imagefile.h"
#include "render/rendercommandline.h"
#include "render/renderer.h"
#include "render/scananimation.h"

#include <QtTest>

#include <algorithm>

using namespace rotation::render;
using rotation::qt::RasterToImage;
using namespace rotation::testing;

namespace {

struct Recorded {
    QByteArray File;
    QList<size_t> Pictures; // the picture at every frame, as the renderer had it (digests)
    QImage Finished;
    int Approximated = 0;
};

// Runs the command with the animation hooked to the renderer as
// rotation-render hooks it, and keeps a copy of the picture at every frame.
Recorded Record(const std::string &angle, int size, int every, double seconds,
                rotation::TScanMethod method = rotation::TScanMethod::Forward)
{
    TRenderOptions o;
    o.Angle = angle;
    o.Size = size;
    o.WantBefore = false;
    o.Method = method;
    TRenderer renderer(o);
    TScanAnimation animation(size, size, every, seconds);
    // A frame after every K-th row and the last: K as asked, or by default
    // the rows over about 100 frames.
    const int k = every > 0 ? every : std::max(1, qRound(size / 100.0));
    Recorded r;
    renderer.OnScanStart = [&] {
        animation.ScanStarting(renderer.Surface.Bitmap);
        r.Pictures.append(Digest(RasterToImage(renderer.Surface.Bitmap)));
    };
    renderer.OnRow = [&](int row) {
        animation.RowFinished(row, renderer.Surface.Bitmap);
        if ((row + 1) % k == 0 || row + 1 == size)
            r.Pictures.append(Digest(RasterToImage(renderer.Surface.Bitmap)));
    };
    if (!renderer.Run())
        return r;
    std::string why;
    r.File = animation.Finish(why);
    r.Finished = RasterToImage(renderer.Surface.Bitmap);
    r.Approximated = animation.ApproximatedFrames();
    return r;
}

} // namespace

class AnimationTest : public QObject {
    Q_OBJECT

private slots:
    void sixtyAtTheDefaults();
    void framesAndTheirTimes_data();
    void framesAndTheirTimes();
    void inverseEndsAtTheInversePicture();
    void options_data();
    void options();
};

void AnimationTest::sixtyAtTheDefaults()
{
    const Recorded r = Record("60", 500, 0, kDefaultDuration);
    QVERIFY(!r.File.isEmpty());
    QVERIFY2(r.File.size() < 1000 * 1000, qPrintable(QString::number(r.File.size())));
    QCOMPARE(r.Approximated, 0);
    QList<size_t> shown;
    QImage last;
    const Decoded d = Decode(r.File, [&](const DecodedFrame &f) {
        shown.append(Digest(f.Shown));
        last = f.Shown.copy();
    });
    QVERIFY2(d.Error.isEmpty(), qPrintable(d.Error));
    QVERIFY(d.Loops);
    // the picture before the scan, then one after every 5th row
    QCOMPARE(d.Frames.size(), 101);
    QCOMPARE(shown, r.Pictures);
    QCOMPARE(last, r.Finished);
    // 5 seconds over the first 100 frames, then 2 seconds on the last
    for (int i = 0; i < 100; ++i)
        QCOMPARE(d.Frames[i].Delay, 5);
    QCOMPARE(d.Frames.last().Delay, 200);
    // the first frame is white and text only: 256 colours at most, and the
    // only frame written whole
    QCOMPARE(d.Frames[0].Box, QRect(0, 0, 500, 500));
    for (int i = 1; i < d.Frames.size(); ++i)
        QVERIFY(d.Frames[i].TableSize <= 2);
}

void AnimationTest::framesAndTheirTimes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("every");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("frames");
    QTest::newRow("every 100th row") << 500 << 100 << 5.0 << 6;
    QTest::newRow("every 3rd: the last row too") << 200 << 3 << 5.0 << 1 + 67;
    QTest::newRow("more rows than the picture") << 500 << 1000 << 2.5 << 2;
    QTest::newRow("a small picture: every row") << 64 << 0 << 5.0 << 65;
    QTest::newRow("one pixel") << 1 << 0 << 1.0 << 2;
    QTest::newRow("a larger picture: every 3rd") << 300 << 0 << 10.0 << 101;
}

void AnimationTest::framesAndTheirTimes()
{
    QFETCH(int, size);
    QFETCH(int, every);
    QFETCH(double, seconds);
    QFETCH(int, frames);
    const Recorded r = Record("-10", size, every, seconds);
    QList<size_t> shown;
    const Decoded d = Decode(r.File, [&](const DecodedFrame &f) { shown.append(Digest(f.Shown)); });
    QVERIFY2(d.Error.isEmpty(), qPrintable(d.Error));
    QCOMPARE(d.Frames.size(), frames);
    QCOMPARE(shown, r.Pictures);
    // the scan takes the time asked for, to the hundredth, in steps that
    // differ by one hundredth at most
    int scan = 0;
    int shortest = 1 << 30, longest = 0;
    for (int i = 0; i + 1 < frames; ++i) {
        scan += d.Frames[i].Delay;
        shortest = std::min(shortest, d.Frames[i].Delay);
        longest = std::max(longest, d.Frames[i].Delay);
    }
    QCOMPARE(scan, qRound(seconds * 100));
    QVERIFY(longest - shortest <= 1);
    QCOMPARE(d.Frames.last().Delay, TScanAnimation::kHold);
}

void AnimationTest::inverseEndsAtTheInversePicture()
{
    const Recorded r = Record("60", 500, 0, 5, rotation::TScanMethod::Inverse);
    QList<size_t> shown;
    const Decoded d = Decode(r.File, [&](const DecodedFrame &f) { shown.append(Digest(f.Shown)); });
    QCOMPARE(d.Frames.size(), 101);
    QCOMPARE(shown, r.Pictures);
    QCOMPARE(shown.last(), Digest(r.Finished));
    const Recorded forward = Record("60", 500, 0, 5);
    QVERIFY(r.Finished != forward.Finished);
    QCOMPARE(shown.first(), forward.Pictures.first()); // the same text before the scan
}

void AnimationTest::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error"); // empty when taken
    QTest::addColumn<int>("every");
    QTest::addColumn<double>("duration");
    QTest::addColumn<bool>("inverse");
    const QString none;
    QTest::newRow("a .gif at the defaults") << QStringList{"-o", "a.gif"} << none << 0 << 5.0 << false;
    QTest::newRow(".GIF in capitals") << QStringList{"-o", "a.GIF"} << none << 0 << 5.0 << false;
    QTest::newRow("--every with a .gif")
        << QStringList{"-o", "a.gif", "--every", "25"} << none << 25 << 5.0 << false;
    QTest::newRow("--duration") << QStringList{"-o", "a.gif", "--duration", "2.5"} << none << 0 << 2.5 << false;
    QTest::newRow("--duration .5") << QStringList{"-o", "a.gif", "--duration=.5", "--every", "100"} << none << 100
                                   << 0.5 << false;
    // the shortest the 500 frames of every row play as written: 2 hundredths each
    QTest::newRow("--duration 10 over every row")
        << QStringList{"-o", "a.gif", "--duration", "10", "--every", "1"} << none << 1 << 10.0 << false;
    QTest::newRow("--method inverse") << QStringList{"--method", "inverse", "-o", "a.png"} << none << 0 << 5.0
                                      << true;
    QTest::newRow("--method forward") << QStringList{"--method", "forward", "-o", "a.png"} << none << 0 << 5.0
                                      << false;
    QTest::newRow("--every without frames or .gif")
        << QStringList{"--every", "5", "-o", "a.png"} << "--every needs --frames or -o FILE.gif" << 0 << 5.0
        << false;
    QTest::newRow("--duration without .gif")
        << QStringList{"--duration", "3", "-o", "a.png"} << "--duration needs -o FILE.gif" << 0 << 5.0 << false;
    for (const char *bad : {"0", "-1", "3600.5", "1e3", "abc", "", "5 "})
        QTest::newRow(qPrintable(QStringLiteral("--duration '%1'").arg(QLatin1String(bad))))
            << QStringList{"-o", "a.gif", "--duration", QLatin1String(bad)}
            << QStringLiteral("--duration wants seconds from 0.02 to 3600, not '%1'").arg(QLatin1String(bad)) << 0
            << 5.0 << false;
    QTest::newRow("an unknown method")
        << QStringList{"--method", "Inverse", "-o", "a.png"}
        << "--method wants forward, inverse, shear, bilinear or exact, not 'Inverse'" << 0 << 5.0 << false;
    QTest::newRow("--before as a .gif")
        << QStringList{"-o", "a.gif", "--before", "b.gif"}
        << "--before writes .png, .bmp or .ppm, not 'b.gif': a .gif is the animation of -o" << 0 << 5.0 << false;
}

void AnimationTest::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QFETCH(int, every);
    QFETCH(double, duration);
    QFETCH(bool, inverse);
    std::vector<QByteArray> bytes;
    for (const QString &a : arguments)
        bytes.push_back(a.toUtf8());
    const TParsedRenderCommandLine p = ParseRenderCommandLine(bytes);
    QCOMPARE(QString::fromStdString(p.Error), error);
    if (!error.isEmpty())
        return;
    QCOMPARE(p.Action, TParsedRenderCommandLine::TAction::Run);
    QCOMPARE(p.Args.Every, every);
    QCOMPARE(p.Args.Duration, duration);
    QCOMPARE(p.Args.Render.Method, inverse ? rotation::TScanMethod::Inverse : rotation::TScanMethod::Forward);
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    AnimationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "animation_test.moc"
