// The image control: a repaint after every row with the screen showing the
// picture, the display copy following the raster, the picture cleared.
#include "app/displaycopy.h"
#include "apptest.h"

#include <QScreen>

#include <random>

using namespace apptest;

namespace {

// Whether `screen` shows `picture` with every pixel as a block of
// scale x scale pixels, copied, never blended.
bool ShowsInBlocks(const QImage &screen, const QImage &picture, int scale)
{
    if (screen.size() != picture.size() * scale)
        return false;
    if (scale == 1)
        return screen == picture;
    for (int y = 0; y < screen.height(); ++y) {
        const auto *s = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
        const auto *p = reinterpret_cast<const QRgb *>(picture.constScanLine(y / scale));
        for (int x = 0; x < screen.width(); ++x)
            if (s[x] != p[x / scale])
                return false;
    }
    return true;
}

} // namespace

class ImageControlTest : public TProgramTest {
    Q_OBJECT

private slots:
    void everyRowIsRepaintedAndTheScreenShowsThePicture();
    void displayCopyFollowsTheRasterAtAnyWidth();
    void clearImageFillsThroughTheCanvas();
};

void ImageControlTest::everyRowIsRepaintedAndTheScreenShowsThePicture()
{
    // After every row, what the window system has on screen for the image
    // control is the picture, byte for byte; on a screen of device pixel
    // ratio 2 (QT_SCALE_FACTOR=2), every pixel a sharp 2 x 2 block.
    int rows = 0;
    int mismatches = 0;
    const QPoint at = Draw2D->Image1->mapTo(Draw2D, QPoint(0, 0));
    const qreal ratio = Draw2D->devicePixelRatioF();
    QVERIFY2(ratio == 1 || ratio == 2, "run at QT_SCALE_FACTOR 1 or 2");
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
        const QImage screen =
            (ratio == 1 ? QGuiApplication::primaryScreen()->grabWindow(Draw2D->winId(), at.x(), at.y(), 500, 500)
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

void ImageControlTest::displayCopyFollowsTheRasterAtAnyWidth()
{
    // Widths around the four-pixel blocks of the comparison and conversion,
    // random writes (some of them the colour already there), then a sync:
    // the display copy is the raster again, and the area returned holds
    // every pixel that changed on screen.
    std::mt19937 random(20261215);
    for (const int width : {1, 2, 3, 5, 6, 7, 9, 13, 37, 500}) {
        rotation::TDrawingSurface surface;
        surface.SetDrawingSize(width, 9);
        surface.ClearImage(255, 255, 255);
        TDisplayCopy display(surface);
        QVERIFY(display.Sync() == QRegion(0, 0, width, 9));
        for (int round = 0; round < 40; ++round) {
            const QImage shown = display.Image().copy();
            const int writes = std::uniform_int_distribution<int>(0, 12)(random);
            for (int i = 0; i < writes; ++i) {
                const int x = std::uniform_int_distribution<int>(0, width - 1)(random);
                const int y = std::uniform_int_distribution<int>(0, 8)(random);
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

void ImageControlTest::clearImageFillsThroughTheCanvas()
{
    Draw2D->ClearImage(0, 0, 200);
    QCOMPARE(Draw2D->Canvas.BrushColor, rotation::TColor(200u * 65536u));
    const std::uint8_t *row = Draw2D->Bitmap.ScanLine(499);
    QCOMPARE((QList<int>{row[1497], row[1498], row[1499]}), (QList<int>{200, 0, 0}));
    // the window repaints it at the next drain, in the window's own colours
    QVERIFY(OnScreen().pixelColor(499, 499) != QColor(0, 0, 200));
    Application->ProcessMessages();
    const QImage screen = OnScreen();
    QCOMPARE(screen.pixelColor(499, 499), QColor(0, 0, 200));
    QCOMPARE(screen.pixelColor(0, 0), QColor(0, 0, 200));
}

ROTATION_APP_TEST(ImageControlTest);

#include "imagecontrol_test.moc"
