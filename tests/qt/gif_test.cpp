// The animated GIF writer: every file is read back with giflib's decoder
// (and with Qt's, a second, independent one) and compared pixel by pixel.
#include "gifdecode.h"
#include "render/gifanimation.h"

#include <QBuffer>
#include <QImageReader>
#include <QtTest>

#include <gif_lib.h>

using rotation::render::TGifAnimation;
using namespace rotation::testing;

namespace {

// The same file through Qt's own GIF reader.
QList<QImage> DecodeWithQt(const QByteArray &file)
{
    QBuffer buffer;
    buffer.setData(file);
    QImageReader reader(&buffer, "gif");
    QList<QImage> frames;
    QImage frame;
    while (reader.read(&frame))
        frames.append(frame.convertToFormat(QImage::Format_RGB32));
    return frames;
}

QImage White(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// A picture with `colours` different colours (white among them), three
// pixels of each, the rest white.
QImage WithColours(int w, int h, int colours)
{
    QImage image = White(w, h);
    for (int i = 1; i < colours; ++i)
        for (int k = 0; k < 3; ++k)
            image.setPixel((3 * i + k) % w, (3 * i + k) / w, qRgb(i % 256, i / 256, 100));
    return image;
}

int CountColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

} // namespace

class GifTest : public QObject {
    Q_OBJECT

private slots:
    void everyFrameReadsBackExactly();
    void framesCarryOnlyWhatChanged();
    void firstFrameColours_data();
    void firstFrameColours();
    void laterFrameColours_data();
    void laterFrameColours();
    void tooManyColoursTakeTheNearestKept();
    void delaysAreKeptWithinWhatPlayersShow_data();
    void delaysAreKeptWithinWhatPlayersShow();
    void badUseIsAnErrorNotAFile();
};

// A scan in miniature: grey text, then dark red growing over it row by
// row, a step that changes nothing, and a picture in another format.
void GifTest::everyFrameReadsBackExactly()
{
    const int w = 61, h = 37;
    QList<QImage> pictures;
    QImage p = White(w, h);
    for (int x = 5; x < 50; ++x)
        for (int y = 20; y < 30; ++y)
            p.setPixel(x, y, qRgb(x * 5, x * 5, x * 5)); // 45 grey levels
    pictures.append(p);
    for (int step = 0; step < 4; ++step) {
        for (int y = step * 4; y < step * 4 + 4; ++y)
            p.setPixel(10 + y, y, qRgb(200, 0, 0));
        pictures.append(p);
    }
    pictures.append(p); // nothing changed
    p.setPixel(0, 0, qRgb(200, 0, 0));
    p.setPixel(w - 1, h - 1, qRgb(200, 0, 0));
    pictures.append(p.convertToFormat(QImage::Format_BGR888));
    pictures.append(p.convertToFormat(QImage::Format_RGB888));

    TGifAnimation gif(w, h);
    for (int i = 0; i < pictures.size(); ++i)
        QVERIFY(gif.AddFrame(pictures[i], 10 + i));
    const QByteArray file = gif.Finish();
    QVERIFY2(!file.isEmpty(), qPrintable(gif.Error()));
    QCOMPARE(gif.Frames(), pictures.size());
    QCOMPARE(gif.ApproximatedFrames(), 0);

    const Decoded d = Decode(file);
    QVERIFY2(d.Error.isEmpty(), qPrintable(d.Error));
    QCOMPARE(d.Size, QSize(w, h));
    QVERIFY(d.Loops);
    QCOMPARE(d.Frames.size(), pictures.size());
    for (int i = 0; i < pictures.size(); ++i) {
        QCOMPARE(d.Frames[i].Shown, pictures[i].convertToFormat(QImage::Format_RGB32));
        QCOMPARE(d.Frames[i].Delay, 10 + i);
        QCOMPARE(d.Frames[i].Disposal, DISPOSE_DO_NOT);
    }

    const QList<QImage> byQt = DecodeWithQt(file);
    QCOMPARE(byQt.size(), pictures.size());
    for (int i = 0; i < pictures.size(); ++i)
        QCOMPARE(byQt[i], pictures[i].convertToFormat(QImage::Format_RGB32));
}

void GifTest::framesCarryOnlyWhatChanged()
{
    QImage p = WithColours(200, 100, 200);
    TGifAnimation gif(200, 100);
    QVERIFY(gif.AddFrame(p, 5));
    // two red pixels far apart, with unchanged pixels of many colours
    // between them
    p.setPixel(20, 30, qRgb(200, 0, 0));
    p.setPixel(120, 70, qRgb(200, 0, 0));
    QVERIFY(gif.AddFrame(p, 5));
    QVERIFY(gif.AddFrame(p, 5));
    const Decoded d = Decode(gif.Finish());
    QCOMPARE(d.Frames.size(), 3);
    QCOMPARE(d.Frames[0].Box, QRect(0, 0, 200, 100));
    QCOMPARE(d.Frames[0].Transparent, NO_TRANSPARENT_COLOR);
    QCOMPARE(d.Frames[0].TableSize, 256);
    QCOMPARE(d.Frames[1].Box, QRect(QPoint(20, 30), QPoint(120, 70)));
    QVERIFY(d.Frames[1].Transparent != NO_TRANSPARENT_COLOR);
    QCOMPARE(d.Frames[1].TableSize, 2); // dark red and transparent
    QCOMPARE(d.Frames[1].Shown, p);
    QCOMPARE(d.Frames[2].Box, QRect(0, 0, 1, 1)); // nothing changed: one transparent pixel
    QCOMPARE(d.Frames[2].Shown, p);
}

void GifTest::firstFrameColours_data()
{
    QTest::addColumn<int>("colours");
    QTest::addColumn<int>("approximated");
    QTest::newRow("2") << 2 << 0;
    QTest::newRow("256: exact") << 256 << 0;
    QTest::newRow("257: approximated") << 257 << 1;
}

void GifTest::firstFrameColours()
{
    QFETCH(int, colours);
    QFETCH(int, approximated);
    const QImage picture = WithColours(40, 40, colours);
    QCOMPARE(CountColours(picture), colours);
    TGifAnimation gif(40, 40);
    QVERIFY(gif.AddFrame(picture, 3));
    const Decoded d = Decode(gif.Finish());
    QCOMPARE(gif.ApproximatedFrames(), approximated);
    QCOMPARE(d.Frames.size(), 1);
    QCOMPARE(d.Frames[0].Shown == picture, approximated == 0);
}

void GifTest::laterFrameColours_data()
{
    QTest::addColumn<int>("changed");  // distinct colours of the changed pixels
    QTest::addColumn<bool>("extend");  // the box takes in unchanged pixels of one of them
    QTest::addColumn<bool>("foreign"); // and one unchanged pixel of another colour
    QTest::addColumn<int>("approximated");
    QTest::newRow("255 and transparency") << 255 << true << true << 0;
    QTest::newRow("256 filling the box") << 256 << false << false << 0;
    QTest::newRow("256, unchanged pixels of their colours") << 256 << true << false << 0;
    QTest::newRow("256 and transparency") << 256 << true << true << 1;
    QTest::newRow("257") << 257 << true << false << 1;
}

// The changed pixels are a block of 32 x 8 at the corner, each of its own
// colour (of `changed`); extending the box takes in pixels of the first of
// those colours that stay as they were.
void GifTest::laterFrameColours()
{
    QFETCH(int, changed);
    QFETCH(bool, extend);
    QFETCH(bool, foreign);
    QFETCH(int, approximated);
    auto colour = [](int k) { return qRgb(k % 256, k / 256 + 1, 77); };
    QImage first(40, 40, QImage::Format_RGB32);
    first.fill(colour(0));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            first.setPixel(x, y, colour(999));
    if (foreign)
        first.setPixel(33, 0, colour(998));
    QImage second = first;
    for (int k = 0; k < 256; ++k)
        second.setPixel(k % 32, k / 32, colour(std::min(k, changed - 1)));
    if (extend)
        second.setPixel(33, 9, colour(changed > 256 ? 256 : 5));

    TGifAnimation gif(40, 40);
    QVERIFY(gif.AddFrame(first, 3));
    QVERIFY(gif.AddFrame(second, 3));
    const Decoded d = Decode(gif.Finish());
    QVERIFY2(d.Error.isEmpty(), qPrintable(d.Error));
    QCOMPARE(gif.ApproximatedFrames(), approximated);
    QCOMPARE(d.Frames.size(), 2);
    QCOMPARE(d.Frames[0].Shown, first);
    QCOMPARE(d.Frames[1].Box, extend ? QRect(0, 0, 34, 10) : QRect(0, 0, 32, 8));
    QCOMPARE(d.Frames[1].Shown == second, approximated == 0);
}

void GifTest::tooManyColoursTakeTheNearestKept()
{
    // 300 colours: 256 common ones (4 pixels each) and 44 rare ones, each
    // one step of blue away from a common one
    const int w = 40, h = 40;
    QImage p = White(w, h);
    int n = 0;
    auto put = [&](QRgb c, int count) {
        for (int k = 0; k < count; ++k, ++n)
            p.setPixel(n % w, n / w, c);
    };
    for (int i = 0; i < 255; ++i)
        put(qRgb(i, 0, 0), 4);
    for (int i = 0; i < 44; ++i)
        put(qRgb(i * 5, 0, 1), 1);
    QCOMPARE(CountColours(p), 300);
    TGifAnimation gif(w, h);
    QVERIFY(gif.AddFrame(p, 3));
    const Decoded d = Decode(gif.Finish());
    QCOMPARE(gif.ApproximatedFrames(), 1);
    const QImage shown = d.Frames[0].Shown;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb want = p.pixel(x, y);
            const QRgb got = shown.pixel(x, y);
            if (qBlue(want) == 1 && qGreen(want) == 0) // a rare one: its neighbour
                QCOMPARE(got, qRgb(qRed(want), 0, 0));
            else
                QCOMPARE(got, want);
        }
}

void GifTest::delaysAreKeptWithinWhatPlayersShow_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("written");
    QTest::newRow("0 plays as 2") << 0 << 2;
    QTest::newRow("1 plays as 2") << 1 << 2;
    QTest::newRow("2") << 2 << 2;
    QTest::newRow("200") << 200 << 200;
    QTest::newRow("the longest a GIF holds") << 100000 << 65535;
}

void GifTest::delaysAreKeptWithinWhatPlayersShow()
{
    QFETCH(int, asked);
    QFETCH(int, written);
    TGifAnimation gif(3, 3);
    QVERIFY(gif.AddFrame(White(3, 3), asked));
    const Decoded d = Decode(gif.Finish());
    QCOMPARE(d.Frames.size(), 1);
    QCOMPARE(d.Frames[0].Delay, written);
}

void GifTest::badUseIsAnErrorNotAFile()
{
    {
        TGifAnimation gif(10, 10);
        QVERIFY(gif.AddFrame(White(10, 10), 5));
        QVERIFY(!gif.AddFrame(White(10, 11), 5));
        QVERIFY(gif.Error().contains(QLatin1String("10 x 11")));
        QVERIFY(!gif.AddFrame(White(10, 10), 5)); // takes no more
        QVERIFY(gif.Finish().isEmpty());
    }
    {
        TGifAnimation gif(10, 10);
        QVERIFY(gif.Finish().isEmpty());
        QVERIFY(!gif.Error().isEmpty());
    }
    for (const QSize size : {QSize(0, 10), QSize(10, -1), QSize(65536, 1)}) {
        TGifAnimation gif(size.width(), size.height());
        QVERIFY(!gif.AddFrame(White(1, 1), 5));
        QVERIFY(gif.Finish().isEmpty());
        QVERIFY(gif.Error().contains(QLatin1String("a side")));
    }
}

QTEST_GUILESS_MAIN(GifTest)
#include "gif_test.moc"
