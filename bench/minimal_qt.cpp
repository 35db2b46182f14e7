// The smallest Qt Widgets program with a window: one empty top-level widget,
// shown, and the event loop. bench/process_bench.sh measures rotation's
// start-up, idle wake-ups and memory against it.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal Qt"));
    window.resize(500, 500);
    window.show();
    return QApplication::exec();
}
