// A small X client for the end-to-end test:
//   x11probe compare WINDOW X Y W H EXPECTED.png [ACTUAL.png [SCALE]]
//       grabs a rectangle of a window (in the server's pixels), counts the
//       pixels that differ from the image file (exit 0 when none), and can
//       save what it grabbed; with SCALE, every pixel of the image file is
//       taken as a SCALE x SCALE block first;
//   x11probe find WINDOW EXPECTED.png [ACTUAL.png [X Y W H]]
//       grabs the whole window (the root: the screen) and prints "X Y", the
//       corner where the image file stands in it pixel for pixel (exit 0),
//       or nothing (exit 1): a compositor puts the program's windows where
//       the program cannot tell; the pixels of the rectangle given (a window
//       over the picture) are not compared;
//   x11probe spot WINDOW BEFORE.png RRGGBB SIZE [X Y W H]...
//       prints "X Y", the middle of a square of SIZE x SIZE pixels of the
//       colour in the whole window (the screen) that were all of another
//       colour in BEFORE, a screenshot of the same window (and outside the
//       rectangles given): a spot of a window that came since, which a
//       click raises (exit 1 when there is none);
//   x11probe area WINDOW RRGGBB X Y [W H]
//       prints "X Y W H", the rectangle around the pixels of the colour
//       that join the one at X Y, side by side; with W H, where that is
//       larger (two windows that touch), the one of W x H at a corner of
//       it whose edges are of the colour, 2 pixels in (a window's background
//       around its controls: its client area, or its whole window where
//       its frame has that colour too), then "CX CY", the first pixel of
//       another colour in it, row by row from the top, in its 24 columns
//       at the left, that starts a line of 8 (the corner of the first
//       control: a rounded corner of the frame is no such line);
//   x11probe count WINDOW X Y W H RRGGBB...
//       grabs a rectangle of a window and prints, for each colour, how many
//       of its pixels are of that colour, on one line;
//   x11probe close WINDOW
//       asks a window to close as a window manager does (WM_DELETE_WINDOW).
#include "closerequest.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <vector>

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

int Find(WId window, const char *expectedPath, const char *actualPath, const QRect &over)
{
    const QImage expected = QImage(QString::fromLocal8Bit(expectedPath)).convertToFormat(QImage::Format_RGB32);
    if (expected.isNull()) {
        std::fprintf(stderr, "x11probe: cannot read %s\n", expectedPath);
        return 3;
    }
    const QImage actual =
        QGuiApplication::primaryScreen()->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32);
    if (actualPath && *actualPath)
        actual.save(QString::fromLocal8Bit(actualPath));
    // Each place is tried first at the pixels of the image that are not
    // white (few places pass them), then at every pixel.
    QList<QPoint> marks;
    for (int row = 0; row < expected.height() && marks.size() < 64; row += 7)
        for (int col = 0; col < expected.width() && marks.size() < 64; col += 3)
            if ((expected.pixel(col, row) & 0xFFFFFF) != 0xFFFFFF)
                marks << QPoint(col, row);
    const auto same = [&](int x, int y, const QPoint &p) {
        return over.contains(x + p.x(), y + p.y()) ||
               (actual.pixel(x + p.x(), y + p.y()) & 0xFFFFFF) == (expected.pixel(p) & 0xFFFFFF);
    };
    for (int y = 0; y + expected.height() <= actual.height(); ++y)
        for (int x = 0; x + expected.width() <= actual.width(); ++x) {
            if (!std::all_of(marks.begin(), marks.end(), [&](const QPoint &p) { return same(x, y, p); }))
                continue;
            bool all = true;
            for (int row = 0; row < expected.height() && all; ++row)
                for (int col = 0; col < expected.width() && all; ++col)
                    all = same(x, y, QPoint(col, row));
            if (all) {
                std::printf("%d %d\n", x, y);
                return 0;
            }
        }
    return 1;
}

int Spot(WId window, const char *beforePath, QRgb colour, int size, const QList<QRect> &avoid)
{
    const QImage before = QImage(QString::fromLocal8Bit(beforePath)).convertToFormat(QImage::Format_RGB32);
    const QImage now =
        QGuiApplication::primaryScreen()->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32);
    if (before.size() != now.size() || size < 1) {
        std::fprintf(stderr, "x11probe: cannot read %s, or not of the screen's size\n", beforePath);
        return 3;
    }
    // came[y][x]: the pixel has the colour now and had another before
    const auto came = [&](int x, int y) {
        return (now.pixel(x, y) & 0xFFFFFF) == colour && (before.pixel(x, y) & 0xFFFFFF) != colour;
    };
    for (int y = 0; y + size <= now.height(); y += 2)
        for (int x = 0; x + size <= now.width(); x += 2) {
            const QRect square(x, y, size, size);
            if (std::any_of(avoid.begin(), avoid.end(), [&](const QRect &r) { return r.intersects(square); }))
                continue;
            bool all = true;
            for (int row = y; row < y + size && all; ++row)
                for (int col = x; col < x + size && all; ++col)
                    all = came(col, row);
            if (all) {
                std::printf("%d %d\n", x + size / 2, y + size / 2);
                return 0;
            }
        }
    return 1;
}

int Area(WId window, QRgb colour, const QPoint &start, const QSize &size)
{
    static constexpr int kLine[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const QImage now =
        QGuiApplication::primaryScreen()->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32);
    const auto of = [&](const QPoint &p) { return now.rect().contains(p) && (now.pixel(p) & 0xFFFFFF) == colour; };
    if (!of(start))
        return 1;
    std::vector<bool> seen(static_cast<size_t>(now.width()) * now.height());
    const auto index = [&](const QPoint &p) { return static_cast<size_t>(p.y()) * now.width() + p.x(); };
    QList<QPoint> todo{start};
    seen[index(start)] = true;
    QRect around(start, start);
    while (!todo.isEmpty()) {
        const QPoint p = todo.takeLast();
        around |= QRect(p, p);
        for (const QPoint &d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const QPoint n = p + d;
            if (of(n) && !seen[index(n)]) {
                seen[index(n)] = true;
                todo << n;
            }
        }
    }
    if (size.isValid() && around.size() != size) {
        const auto edged = [&](const QRect &r) {
            const QRect in = r.adjusted(2, 2, -2, -2);
            for (int x = in.left() + 4; x <= in.right() - 4; ++x)
                if (!of(QPoint(x, in.top())) || !of(QPoint(x, in.bottom())))
                    return false;
            for (int y = in.top() + 4; y <= in.bottom() - 4; ++y)
                if (!of(QPoint(in.left(), y)) || !of(QPoint(in.right(), y)))
                    return false;
            return true;
        };
        const QRect corners[] = {
            QRect(around.topLeft(), size), QRect(QPoint(around.right() + 1 - size.width(), around.top()), size),
            QRect(QPoint(around.left(), around.bottom() + 1 - size.height()), size),
            QRect(QPoint(around.right() + 1 - size.width(), around.bottom() + 1 - size.height()), size)};
        const auto found = std::find_if(std::begin(corners), std::end(corners), edged);
        if (found == std::end(corners))
            return 1;
        around = *found;
    }
    QPoint corner(-1, -1);
    for (int y = around.top(); y <= around.bottom() && corner.x() < 0; ++y)
        for (int x = around.left(); x < around.left() + 24 && x <= around.right(); ++x)
            if (std::none_of(&kLine[0], &kLine[8], [&](int d) { return of(QPoint(x + d, y)); })) {
                corner = QPoint(x, y);
                break;
            }
    std::printf("%d %d %d %d %d %d\n", around.x(), around.y(), around.width(), around.height(), corner.x(),
                corner.y());
    return 0;
}

int Count(WId window, const QRect &area, const QList<QRgb> &colours)
{
    const QImage grabbed = QGuiApplication::primaryScreen()
                               ->grabWindow(window, area.x(), area.y(), area.width(), area.height())
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32);
    QList<long> counts(colours.size(), 0);
    for (int row = 0; row < grabbed.height(); ++row)
        for (int col = 0; col < grabbed.width(); ++col) {
            const qsizetype i = colours.indexOf(grabbed.pixel(col, row) & 0xFFFFFF);
            if (i >= 0)
                ++counts[i];
        }
    for (qsizetype i = 0; i < counts.size(); ++i)
        std::printf(i + 1 < counts.size() ? "%ld " : "%ld\n", counts[i]);
    return 0;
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
        if (ok && args[1] == QLatin1String("find") && args.size() >= 4)
            return Find(window, argv[3], args.size() > 4 ? argv[4] : nullptr,
                        args.size() >= 9
                            ? QRect(args[5].toInt(), args[6].toInt(), args[7].toInt(), args[8].toInt())
                            : QRect());
        if (ok && args[1] == QLatin1String("spot") && args.size() >= 6) {
            QList<QRect> avoid;
            for (qsizetype i = 6; i + 3 < args.size(); i += 4)
                avoid << QRect(args[i].toInt(), args[i + 1].toInt(), args[i + 2].toInt(), args[i + 3].toInt());
            return Spot(window, argv[3], args[4].toUInt(nullptr, 16), args[5].toInt(), avoid);
        }
        if (ok && args[1] == QLatin1String("area") && args.size() >= 6)
            return Area(window, args[3].toUInt(nullptr, 16), QPoint(args[4].toInt(), args[5].toInt()),
                        args.size() >= 8 ? QSize(args[6].toInt(), args[7].toInt()) : QSize());
        if (ok && args[1] == QLatin1String("count") && args.size() >= 8) {
            QList<QRgb> colours;
            for (qsizetype i = 7; i < args.size(); ++i)
                colours << (args[i].toUInt(nullptr, 16) & 0xFFFFFF);
            return Count(window, QRect(args[3].toInt(), args[4].toInt(), args[5].toInt(), args[6].toInt()),
                         colours);
        }
        if (ok && args[1] == QLatin1String("close"))
            return Close(window);
        if (ok && args[1] == QLatin1String("compare") && args.size() >= 8)
            return Compare(window, args[3].toInt(), args[4].toInt(), args[5].toInt(), args[6].toInt(), argv[7],
                           args.size() > 8 ? argv[8] : nullptr, args.size() > 9 ? args[9].toInt() : 1);
    }
    std::fprintf(stderr, "usage: x11probe compare WINDOW X Y W H EXPECTED.png [ACTUAL.png [SCALE]] | find WINDOW "
                         "EXPECTED.png [ACTUAL.png [X Y W H]] | spot WINDOW BEFORE.png RRGGBB SIZE [X Y W H]... | "
                         "area WINDOW RRGGBB X Y | count WINDOW X Y W H RRGGBB... | "
                         "close WINDOW\n");
    return 2;
}
