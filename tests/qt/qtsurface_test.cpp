// The picture as Qt sees it: shared bytes, text cells, fonts.
#include "core/surface.h"
#include "qtsurface/canvastext.h"
#include "qtsurface/explainview.h"
#include "qtsurface/fontmapping.h"
#include "qtsurface/rasterimage.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QtTest>

#include <set>

using namespace rotation;

namespace {

// The writing system that the font chooser's list asks of a face for the
// character set; Any where the list has no such set.
QFontDatabase::WritingSystem WritingSystemListedFor(TCharset charset)
{
    for (const qt::TListedCharset &e : qt::ListedCharsets())
        if (e.Charset == charset)
            return e.System;
    return QFontDatabase::Any;
}

} // namespace

class QtSurfaceTest : public QObject {
    Q_OBJECT

private slots:
    void canvasAndRowAccessShareTheBytes();
    void textCellStartsAtThePixel_data();
    void textCellStartsAtThePixel();
    void textOnAClearedCanvasHasAWhiteCellBackground();
    void timesNewRomanIsLiberationSerif();
    void positiveHeightIsTheCellNegativeTheEm_data();
    void positiveHeightIsTheCellNegativeTheEm();
    void coloursAndCharsets();
    void charsetsAndWritingSystems_data();
    void charsetsAndWritingSystems();
    void listedCharsetsAreDistinct();
    void viewsFrameCoversNoMark_data();
    void viewsFrameCoversNoMark();
};

void QtSurfaceTest::canvasAndRowAccessShareTheBytes()
{
    TDrawingSurface s;
    s.SetDrawingSize(37, 5); // rows of 111 bytes padded to 112
    s.ClearImage(255, 255, 255);
    QImage view = qt::WrapRaster(s.Bitmap);
    QCOMPARE(view.bytesPerLine(), 112);
    QCOMPARE(view.constBits(), s.Bitmap.Bits());
    {
        QPainter p(&view);
        p.fillRect(QRect(36, 4, 1, 1), QColor(1, 2, 3));
    }
    std::uint8_t r, g, b;
    s.GetPixelRGB(TPoint{36, 4}, r, g, b);
    QCOMPARE((QList<int>{r, g, b}), (QList<int>{1, 2, 3}));
    s.PutPixelRGB(TPoint{0, 0}, 200, 0, 0);
    QCOMPARE(view.pixelColor(0, 0), QColor(200, 0, 0));
    QCOMPARE(qt::RasterToImage(s.Bitmap).pixelColor(36, 4), QColor(1, 2, 3));
}

void QtSurfaceTest::textCellStartsAtThePixel_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QString>("text");
    QTest::newRow("first line, start-up font") << 100 << 156 << 278 << QStringLiteral("Ot\u00e1\u010den\u00ed");
    QTest::newRow("second line, leading blank") << 100 << 156 << 367 << QStringLiteral(" p\u00edsma");
    QTest::newRow("72 points") << -96 << 10 << 20 << QStringLiteral("Ag");
    QTest::newRow("partly outside") << 100 << -30 << 450 << QStringLiteral("W");
}

// The picture is blue and the brush green, so that the cells can be seen:
// everything that is not blue any more is the cells (or ink in them), and
// its top-left corner is the pixel asked for.
void QtSurfaceTest::textCellStartsAtThePixel()
{
    QFETCH(int, height);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QString, text);
    TDrawingSurface s;
    s.SetDrawingSize(500, 500);
    s.ClearImage(0, 0, 255);
    s.Canvas.BrushColor = RGBToColor(0, 255, 0);
    s.Canvas.Font = StartupTextFont();
    s.Canvas.Font.Height = height;
    const QRect cells = qt::CanvasTextOut(s, x, y, text);
    QCOMPARE(cells.topLeft(), QPoint(x, y));
    QCOMPARE(cells.height(), qt::ResolveFont(s.Canvas.Font).CellHeight());
    if (height > 0)
        QCOMPARE(cells.height(), height);
    QVERIFY(cells.width() > 20);

    const QImage img = qt::RasterToImage(s.Bitmap);
    QRect touched;
    for (int py = 0; py < img.height(); ++py)
        for (int px = 0; px < img.width(); ++px)
            if (img.pixelColor(px, py) != QColor(0, 0, 255))
                touched |= QRect(px, py, 1, 1);
    QCOMPARE(touched, cells.intersected(img.rect()));
}

void QtSurfaceTest::textOnAClearedCanvasHasAWhiteCellBackground()
{
    TDrawingSurface s;
    s.SetDrawingSize(500, 500);
    s.ClearImage(200, 0, 0);
    s.Canvas.BrushColor = clWhite;
    s.Canvas.Font = StartupTextFont();
    const QRect cells = qt::CanvasTextOut(s, 156, 278, QStringLiteral("Ot\u00e1\u010den\u00ed"));
    const QImage img = qt::RasterToImage(s.Bitmap);
    // the corners of the cells are background: white; outside: untouched red
    QCOMPARE(img.pixelColor(cells.topLeft()), QColor(Qt::white));
    QCOMPARE(img.pixelColor(cells.bottomRight()), QColor(Qt::white));
    QCOMPARE(img.pixelColor(cells.left() - 1, cells.top()), QColor(200, 0, 0));
    QCOMPARE(img.pixelColor(cells.left(), cells.bottom() + 1), QColor(200, 0, 0));

    // and on white, only glyph pixels are non-white
    s.ClearImage(255, 255, 255);
    qt::CanvasTextOut(s, 156, 278, QStringLiteral("Ot\u00e1\u010den\u00ed"));
    const QImage text = qt::RasterToImage(s.Bitmap);
    int dark = 0;
    for (int py = cells.top(); py <= cells.bottom(); ++py)
        for (int px = cells.left(); px <= cells.right(); ++px)
            dark += text.pixelColor(px, py).lightness() < 128;
    QVERIFY(dark > 500);
    QVERIFY(dark < cells.width() * cells.height() / 2);
}

void QtSurfaceTest::timesNewRomanIsLiberationSerif()
{
    const qt::TResolvedFont f = qt::ResolveFont(StartupTextFont());
    QCOMPARE(QFontInfo(f.Font).family(), QStringLiteral("Liberation Serif"));
    // Liberation Serif keeps Times New Roman's Windows metrics: 1825 + 443
    // units of 2048, so a 100-pixel cell has an em of 100 * 2048 / 2268.
    QVERIFY(qAbs(f.Em - 100.0 * 2048 / 2268) < 1e-9);
    QCOMPARE(f.Ascent, 80); // 100 * 1825 / 2268 = 80.47
    QCOMPARE(f.Descent, 20);
}

void QtSurfaceTest::positiveHeightIsTheCellNegativeTheEm_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("em");
    QTest::addColumn<int>("cell");
    QTest::newRow("cell 100") << 100 << 100.0 * 2048 / 2268 << 100;
    QTest::newRow("em 96, 72 points") << -96 << 96.0 << 86 + 21; // 85.5 + 20.8, rounded each
    QTest::newRow("em 11, 8 points") << -11 << 11.0 << 10 + 2;
}

void QtSurfaceTest::positiveHeightIsTheCellNegativeTheEm()
{
    QFETCH(int, height);
    QFETCH(double, em);
    QFETCH(int, cell);
    TFontDesc d = StartupTextFont();
    d.Height = height;
    const qt::TResolvedFont f = qt::ResolveFont(d);
    QVERIFY2(qAbs(f.Em - em) < 1e-9, qPrintable(QString::number(f.Em)));
    QCOMPARE(f.CellHeight(), cell);
    // the QFont carries the em at 96 dpi
    QVERIFY(qAbs(f.Font.pointSizeF() * 96 / 72 - em) < 1e-6);
}

void QtSurfaceTest::coloursAndCharsets()
{
    QCOMPARE(qt::ToQColor(RGBToColor(200, 0, 0)), QColor(200, 0, 0));
    // red in the lowest byte, blue in the third
    QCOMPARE(qt::ToQColor(1u + 2u * 256 + 3u * 65536), QColor(1, 2, 3));
    QCOMPARE(qt::ToQColor(clWindowText), QGuiApplication::palette().color(QPalette::WindowText));
}

void QtSurfaceTest::charsetsAndWritingSystems_data()
{
    QTest::addColumn<int>("charset");
    QTest::addColumn<int>("system");
    QTest::addColumn<QString>("name");
    QTest::newRow("Central European is Latin") << 238 << int(QFontDatabase::Latin) << "Central European";
    QTest::newRow("Western is Latin too") << 0 << int(QFontDatabase::Latin) << "Western";
    QTest::newRow("Cyrillic") << 204 << int(QFontDatabase::Cyrillic) << "Cyrillic";
    QTest::newRow("symbol") << 2 << int(QFontDatabase::Symbol) << "Symbol";
    QTest::newRow("default needs nothing") << 1 << int(QFontDatabase::Any) << "Default";
    QTest::newRow("not listed") << 77 << int(QFontDatabase::Any) << "Character set 77";
}

void QtSurfaceTest::charsetsAndWritingSystems()
{
    QFETCH(int, charset);
    QFETCH(int, system);
    QFETCH(QString, name);
    const TCharset c{static_cast<std::uint8_t>(charset)};
    QCOMPARE(int(WritingSystemListedFor(c)), system);
    QCOMPARE(qt::CharsetName(c), name);
}

void QtSurfaceTest::listedCharsetsAreDistinct()
{
    // One entry per character set, one name per entry; the writing systems
    // repeat (several sets are Latin).
    std::set<int> charsets;
    QSet<QString> names;
    for (const qt::TListedCharset &c : qt::ListedCharsets()) {
        QVERIFY(charsets.insert(int(c.Charset)).second);
        QVERIFY(!names.contains(QString::fromLatin1(c.Name)));
        names.insert(QString::fromLatin1(c.Name));
        QVERIFY(c.Charset != kDefaultCharset);
    }
    QVERIFY(charsets.count(238));
}

void QtSurfaceTest::viewsFrameCoversNoMark_data()
{
    QTest::addColumn<double>("dotX");
    QTest::addColumn<double>("crossX");
    // The framed cell of pixel 20 spans 19.5 to 20.5; at 20 device pixels a
    // cell these marks are a pixel or two from its border, where a frame
    // drawn over the border would cover them.
    QTest::newRow("dot just right, cross just inside left") << 20.55 << 19.6;
    QTest::newRow("dot just left, cross just inside right") << 19.45 << 20.4;
}

void QtSurfaceTest::viewsFrameCoversNoMark()
{
    QFETCH(double, dotX);
    QFETCH(double, crossX);
    TRaster picture;
    picture.SetSize(41, 41);
    picture.Fill(255, 255, 255);
    TMagnifiedView view;
    view.Centre = TPoint{20, 20};
    TCarriedPoint dot;
    dot.From = TPoint{3, 3};
    dot.PixelX = Extended(dotX);
    dot.PixelY = Extended(20.0);
    dot.Steps = TCarriedPoint::kRounded;
    view.Dots = {dot};
    view.Cross = true;
    view.CrossX = crossX;
    view.CrossY = 20.0;
    view.Caption = "view";
    constexpr int cell = qt::kPictureCell;
    QImage image(kViewSide * cell + 1, kViewSide * cell + 1, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        qt::PaintMagnifiedView(painter, QPoint(0, 0), cell, picture, view);
    }
    // A mark at pixel coordinate c is drawn at (c - left + 0.5) cells.
    const auto at = [&](double x) { return static_cast<int>((x - (20 - kViewRadius) + 0.5) * cell); };
    const QPoint middle = QPoint(0, at(20.0));
    const QColor dotColour(kViewStyle.Dot.R, kViewStyle.Dot.G, kViewStyle.Dot.B);
    const QColor crossColour(kViewStyle.Cross.R, kViewStyle.Cross.G, kViewStyle.Cross.B);
    QCOMPARE(image.pixelColor(middle + QPoint(at(dotX), 0)), dotColour);
    QCOMPARE(image.pixelColor(middle + QPoint(at(crossX), 0)), crossColour);
    // The framed cell's own colour shows to its border: the frame is outside.
    const int inside = static_cast<int>((kViewRadius + 0.5) * cell);
    QCOMPARE(image.pixelColor(kViewRadius * cell + 1, kViewRadius * cell + 1), QColor(Qt::white));
    QCOMPARE(image.pixelColor((kViewRadius + 1) * cell - 1, (kViewRadius + 1) * cell - 1), QColor(Qt::white));
    // And the frame is there, just outside the cell.
    const QColor frameColour(kViewStyle.Frame.R, kViewStyle.Frame.G, kViewStyle.Frame.B);
    QCOMPARE(image.pixelColor(inside, kViewRadius * cell - 3), frameColour);
}

QTEST_MAIN(QtSurfaceTest)
#include "qtsurface_test.moc"
