// The smallest Qt Widgets program with a window: one empty top-level widget,
// shown, and the event loop. bench/process_bench.py measures rotation's
// start-up, idle wake-ups and memory against it.
//
// With --text the window holds one push button labelled "Draw": the same
// program once it draws any text at all, which starts fontconfig (its
// configuration and caches) and loads a font; the empty window never does.
#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <cstring>

int main(int argc, char **argv)
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    const bool text = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal Qt"));
    window.resize(500, 500);
    if (text)
        (new QPushButton(QStringLiteral("Draw"), &window))->setGeometry(7, 7, 72, 33);
    window.show();
    return QApplication::exec();
}
