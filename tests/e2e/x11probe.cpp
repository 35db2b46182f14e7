// A small X client for the end-to-end test:
//   x11probe compare WINDOW X Y W H EXPECTED.png [ACTUAL.png [SCALE]]
//       grabs a rectangle of a window (in the server's pixels), counts the
//       pixels that differ from the image file (exit 0 when none), and can
//       save what it grabbed; with SCALE, every pixel of the image file is
//       taken as a SCALE x SCALE block first;
//   x11probe close WINDOW
//       asks a window to close as a window manager does (WM_DELETE_WINDOW).
#include "closerequest.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

namespace {

int Close(WId window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return 3;
    rotation::x11::RequestClose(x11->connection(), static_cast<xcb_window_t>(window));
    return 0;
}

// Every pixel as a block of scale x scale, copied, never blended.
QImage Blocks(const QImage &image, int scale)
{
    QImage out(image.width() * scale, image.height() * scale, QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y, image.pixel(x / scale, y / scale));
    return out;
}

int Compare(WId window, int x, int y, int w, int h, const char *expectedPath, const char *actualPath, int scale)
{
    QImage expected = QImage(QString::fromLocal8Bit(expectedPath)).convertToFormat(QImage::Format_RGB32);
    if (expected.isNull() || scale < 1) {
        std::fprintf(stderr, "x11probe: cannot read %s\n", expectedPath);
        return 3;
    }
    if (scale > 1)
        expected = Blocks(expected, scale);
    const QImage actual = QGuiApplication::primaryScreen()
                              ->grabWindow(window, x, y, w, h)
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    if (actualPath && *actualPath)
        actual.save(QString::fromLocal8Bit(actualPath));
    if (actual.size() != expected.size()) {
        std::printf("size %dx%d, expected %dx%d\n", actual.width(), actual.height(), expected.width(),
                    expected.height());
        return 1;
    }
    long differ = 0;
    constexpr long kShown = 8;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const QRgb a = actual.pixel(col, row) & 0xFFFFFF;
            const QRgb e = expected.pixel(col, row) & 0xFFFFFF;
            if (a != e && ++differ <= kShown)
                std::printf("  at %d,%d: %06x, expected %06x\n", col, row, a, e);
        }
    std::printf("%ld pixels differ\n", differ);
    return differ == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    // the probe counts the server's own pixels, whatever the program under test does
    qunsetenv("QT_SCALE_FACTOR");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool ok = false;
    if (args.size() >= 3) {
        const WId window = args[2].toULongLong(&ok, 0);
        if (ok && args[1] == QLatin1String("close"))
            return Close(window);
        if (ok && args[1] == QLatin1String("compare") && args.size() >= 8)
            return Compare(window, args[3].toInt(), args[4].toInt(), args[5].toInt(), args[6].toInt(), argv[7],
                           args.size() > 8 ? argv[8] : nullptr, args.size() > 9 ? args[9].toInt() : 1);
    }
    std::fprintf(stderr,
                 "usage: x11probe compare WINDOW X Y W H EXPECTED.png [ACTUAL.png [SCALE]] | close WINDOW\n");
    return 2;
}
