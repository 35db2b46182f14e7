// Start-up and the windows: where they stand and what they are called, their
// controls, the order of showing, closing and minimizing, the show state asked
// for, and the command line and window system read before Qt starts.
#include "app/commandline.h"
#include "app/windowsystem.h"
#include "apptest.h"
#include "qtsurface/heldstandarderror.h"

#include <QLabel>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include <cstring>

using namespace apptest;

namespace {

// Strings of the tables as the bytes the program is given: a character a
// byte, so that "\xff" is that byte.
QByteArrayList Bytes(const QStringList &strings)
{
    QByteArrayList bytes;
    for (const QString &s : strings)
        bytes << s.toLatin1();
    return bytes;
}

// The window system chosen for the environment (NAME=VALUE rows) and the
// command line's arguments.
TWindowSystem SystemFor(const QStringList &environment, const QStringList &arguments)
{
    TEnvironment env;
    for (const QByteArray &e : Bytes(environment))
        env.insert(e.left(e.indexOf('=')), e.mid(e.indexOf('=') + 1));
    return ChooseWindowSystem(ParseRotationCommandLine(QByteArrayList{"rotation"} + Bytes(arguments)), env);
}

// A probe that finds the plugins given, and a server or a compositor at
// the displays and sockets given, none elsewhere.
TPlatformProbe ProbeFinding(const QStringList &plugins, const QStringList &answering)
{
    TPlatformProbe probe;
    probe.Plugins = [plugins] { return plugins; };
    probe.OpenDisplay = [answering](const QByteArray &display) {
        TDisplayAnswer answer;
        if (!answering.contains(QString::fromLatin1(display)))
            answer.Kind = TDisplayAnswer::TKind::NoServer;
        return answer;
    };
    probe.CompositorAnswers = [answering](const QByteArray &socket) {
        return answering.contains(QString::fromLatin1(socket));
    };
    return probe;
}

// An X server of the test's own on 127.0.0.1, at a port that the system
// picks (the display's number is the port less 6000): it is not there, or
// never answers, or refuses every connection with a text of its own.
class TFakeXServer {
public:
    enum class TManner { Absent, Silent, Refusing };

    TFakeXServer(TManner manner, const QByteArray &reason)
    {
        listening_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listening_, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
            ::getsockname(listening_, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        if (manner == TManner::Absent) {
            Close();
            return;
        }
        ::listen(listening_, 4);
        if (manner == TManner::Refusing)
            thread_ = std::thread([this, reason] { Refuse(reason); });
    }
    ~TFakeXServer()
    {
        Close();
        if (thread_.joinable())
            thread_.join();
    }

    // Where it listens, for DISPLAY; empty when the system gave no port.
    QByteArray Display() const
    {
        return port_ > 6000 ? "127.0.0.1:" + QByteArray::number(port_ - 6000) : QByteArray();
    }

private:
    // Reads the client's setup request and answers "Failed", with the
    // reason, as an X server refuses a connection.
    void Refuse(const QByteArray &reason)
    {
        const int client = ::accept(listening_, nullptr, nullptr);
        if (client < 0)
            return;
        char request[12];
        if (ReadAll(client, request, sizeof request)) {
            const auto padded = [](int n) { return (n + 3) / 4 * 4; };
            const int name = uchar(request[6]) | uchar(request[7]) << 8;
            const int data = uchar(request[8]) | uchar(request[9]) << 8;
            QByteArray authorization(padded(name) + padded(data), '\0');
            if (ReadAll(client, authorization.data(), authorization.size())) {
                QByteArray reply(8, '\0');
                reply[1] = char(reason.size());
                reply[2] = 11; // the protocol's major version
                const int units = padded(int(reason.size())) / 4;
                reply[6] = char(units & 0xFF);
                reply[7] = char(units >> 8);
                reply += reason + QByteArray(padded(int(reason.size())) - reason.size(), '\0');
                [[maybe_unused]] const ssize_t sent =
                    ::send(client, reply.constData(), reply.size(), MSG_NOSIGNAL);
            }
        }
        ::close(client);
    }
    static bool ReadAll(int fd, char *into, qsizetype size)
    {
        for (qsizetype got = 0; got < size;) {
            const ssize_t n = ::read(fd, into + got, static_cast<std::size_t>(size - got));
            if (n <= 0)
                return false;
            got += n;
        }
        return true;
    }
    void Close()
    {
        if (listening_ >= 0) {
            ::shutdown(listening_, SHUT_RDWR); // an accept() waiting ends
            ::close(listening_);
        }
        listening_ = -1;
    }

    int listening_ = -1;
    int port_ = 0;
    std::thread thread_;
};

} // namespace

class StartupTest : public TProgramTest {
    Q_OBJECT

private slots:
    void startUpPlacesAndTitlesBothWindows();
    void drawingWindowIsShownBeforeTheControlPanel();
    void controlPanelLayout_data();
    void controlPanelLayout();
    void tabOrderFollowsTheLayout();
    void closingTheControlPanelOnlyHidesIt();
    void closingTheDrawingWindowEndsTheEventLoop();
    void minimizingTheDrawingWindowTakesThePanelAlong();
    void startUpShowStateAppliesToTheDrawingWindow_data();
    void startUpShowStateAppliesToTheDrawingWindow();
    void applicationTitle_data();
    void applicationTitle();
    void commandLine_data();
    void commandLine();
    void windowSystemChoice_data();
    void windowSystemChoice();
    void platformThatCannotBeUsed_data();
    void platformThatCannotBeUsed();
    void platformChosen_data();
    void platformChosen();
    void displayAnswerSaid_data();
    void displayAnswerSaid();
    void displayCheckAgainstServers_data();
    void displayCheckAgainstServers();
    void platformPluginsFound();
    void compositorSocket();
};

void StartupTest::startUpPlacesAndTitlesBothWindows()
{
    QCOMPARE(Application->MainForm(), static_cast<QWidget *>(Draw2D));
    QCOMPARE(Draw2D->frameGeometry().topLeft(), QPoint(202, 40));
    QCOMPARE(Draw2D->size(), QSize(500, 500));
    QCOMPARE(Draw2D->windowTitle(), QStringLiteral("Using of the Rotation"));
    QVERIFY(Draw2D->isVisible());
    QCOMPARE(Draw2D->Image1->size(), QSize(500, 500));
    QCOMPARE(Draw2D->Panel1->size(), QSize(500, 500));
    QCOMPARE(Draw2D->Bitmap.Width(), 500);
    QCOMPARE(Draw2D->Bitmap.BytesPerLine(), 1500);
    QCOMPARE(NonWhitePixels(Picture()).size(), 0u);

    QCOMPARE(Control_Panel->frameGeometry().topLeft(), QPoint(16, 42));
    QCOMPARE(Control_Panel->frameGeometry().size(), QSize(187, 173));
    QCOMPARE(Control_Panel->windowTitle(), QStringLiteral("Control Panel"));
    APPTEST_TRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(Control_Panel));

    const rotation::TFontDesc &font = Draw2D->Canvas.Font;
    QCOMPARE(QString::fromStdString(font.Name), QStringLiteral("Times New Roman"));
    QCOMPARE(font.Charset, rotation::kEastEuropeCharset);
    QCOMPARE(font.Color, rotation::clBlack);
    QCOMPARE(font.Height, 100);
}

void StartupTest::drawingWindowIsShownBeforeTheControlPanel()
{
    DestroyProgramWindows();
    struct ShowRecorder : QObject {
        QStringList order;
        // where each stood, and what it was called, when first shown
        QList<QRect> places;
        QStringList titles;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Show && qobject_cast<TForm *>(o)) {
                const auto *w = static_cast<QWidget *>(o);
                order << o->objectName();
                places << w->geometry();
                titles << w->windowTitle();
            }
            return false;
        }
    } recorder;
    qApp->installEventFilter(&recorder);
    CreateProgramWindows();
    qApp->removeEventFilter(&recorder);
    QCOMPARE(recorder.order.value(0), QStringLiteral("Draw2D"));
    QCOMPARE(recorder.order.value(1), QStringLiteral("Control_Panel"));
    // The drawing window shows as soon as it is made, as its stored layout
    // has it; only then does the panel's creation handler size, move and
    // retitle it (startUpPlacesAndTitlesBothWindows). (Qt's offscreen
    // platform tells no frame before a window is shown, so the outer
    // rectangle is the client area's then.)
    QCOMPARE(recorder.places.value(0), QRect(263, 107, 508, 527));
    QCOMPARE(recorder.titles.value(0), QStringLiteral("2D - Curves"));
}

void StartupTest::controlPanelLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fontPixels");
    QTest::newRow("Button1") << "Button1" << QRect(7, 7, 72, 33) << "Draw" << 10;
    QTest::newRow("Button2") << "Button2" << QRect(7, 46, 72, 33) << "Exit" << 10;
    QTest::newRow("Edit1") << "Edit1" << QRect(39, 85, 40, 21) << "60" << 10;
    QTest::newRow("StaticText9") << "StaticText9" << QRect(7, 119, 11, 15) << "" << 9;
    QTest::newRow("StaticText10") << "StaticText10" << QRect(20, 119, 74, 15) << "" << 9;
    QTest::newRow("Button3") << "Button3" << QRect(88, 8, 65, 33) << "Font" << 10;
    QTest::newRow("Label1") << "Label1" << QRect(7, 85, 23, 19) << QStringLiteral("\u03b1 =") << 16;
}

void StartupTest::controlPanelLayout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(int, fontPixels);
    auto *w = Control_Panel->findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(w->font().pixelSize(), fontPixels);
    if (text.isEmpty())
        return;
    if (auto *b = qobject_cast<QPushButton *>(w))
        QCOMPARE(b->text(), text);
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        QCOMPARE(e->text(), text);
    else if (auto *l = qobject_cast<QLabel *>(w))
        QCOMPARE(l->text(), text);
}

void StartupTest::tabOrderFollowsTheLayout()
{
    QStringList order;
    QWidget *w = Control_Panel->Button1;
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != Control_Panel->Button1 && order.size() < 20);
    QCOMPARE(order, (QStringList{"Button1", "Button2", "Edit1", "Button3"}));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(Control_Panel->Button1));
}

void StartupTest::closingTheControlPanelOnlyHidesIt()
{
    Control_Panel->close();
    QVERIFY(!Control_Panel->isVisible());
    QVERIFY(!Application->Terminated());
    QVERIFY(Draw2D->isVisible());
    QSignalSpy repaints(Draw2D->Image1, &TImage::Repainted);
    ClickDraw(QStringLiteral("60")); // the program goes on (here, driven from outside)
    QCOMPARE(repaints.count(), 500);

    // then closing the drawing window ends the event loop
    QTimer::singleShot(0, Draw2D, [] { Draw2D->close(); });
    const auto safety = SafetyNet();
    Application->Run();
    QVERIFY(Application->Terminated());
    QVERIFY(!Control_Panel->isVisible());
}

void StartupTest::closingTheDrawingWindowEndsTheEventLoop()
{
    QTimer::singleShot(0, Draw2D, [] { Draw2D->close(); });
    const auto safety = SafetyNet();
    Application->Run();
    QVERIFY(Application->Terminated());
    QVERIFY(!Draw2D->isVisible());
}

void StartupTest::minimizingTheDrawingWindowTakesThePanelAlong()
{
    Draw2D->setWindowState(Qt::WindowMinimized);
    QVERIFY(!Control_Panel->isVisible());
    Draw2D->setWindowState(Qt::WindowNoState);
    QVERIFY(Control_Panel->isVisible());

    // the panel minimizes alone
    Control_Panel->setWindowState(Qt::WindowMinimized);
    QVERIFY(Draw2D->isVisible());
    QVERIFY(!(Draw2D->windowState() & Qt::WindowMinimized));
    Control_Panel->setWindowState(Qt::WindowNoState);

    // a closed panel stays closed through minimize and restore
    Control_Panel->close();
    Draw2D->setWindowState(Qt::WindowMinimized);
    Draw2D->setWindowState(Qt::WindowNoState);
    QVERIFY(!Control_Panel->isVisible());
}

void StartupTest::startUpShowStateAppliesToTheDrawingWindow_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("panelShown");
    QTest::newRow("maximized") << int(Qt::WindowMaximized) << true;
    QTest::newRow("minimized takes the whole program") << int(Qt::WindowMinimized) << false;
}

void StartupTest::startUpShowStateAppliesToTheDrawingWindow()
{
    QFETCH(int, state);
    QFETCH(bool, panelShown);
    Application->StartupShowState = Qt::WindowState(state);
    Qt::WindowStates seen;
    bool panel = !panelShown;
    QTimer::singleShot(0, Draw2D, [&] {
        seen = Draw2D->windowState();
        panel = Control_Panel->isVisible();
        Draw2D->close();
    });
    const auto safety = SafetyNet();
    Application->Run();
    QVERIFY(seen & Qt::WindowState(state));
    QCOMPARE(panel, panelShown);
    QVERIFY(!(Control_Panel->windowState() & Qt::WindowState(state)));
}

void StartupTest::applicationTitle_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    // clang-format off
    QTest::newRow("plain") << "/usr/bin/rotation" << "rotation";
    QTest::newRow("capitals, extension") << "/opt/ROTATION.EXE" << "Rotation";
    QTest::newRow("first dot cuts") << "/x/Rot.Ation.bin" << "Rot";
    QTest::newRow("first letter kept") << "/x/rOTATION" << "rotation";
    QTest::newRow("dot first") << "/x/.hidden" << "";
    QTest::newRow("one letter") << "/x/R.exe" << "R";
    // clang-format on
}

void StartupTest::applicationTitle()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitleFor(path), title);
}

void StartupTest::commandLine_data()
{
    using A = TRotationCommandLine::TAction;
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("showState");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("platform");
    const int none = Qt::WindowNoState, min = Qt::WindowMinimized, max = Qt::WindowMaximized;
    auto row = [](const char *name, const QByteArrayList &args) -> QTestData & {
        return QTest::newRow(name) << args;
    };
    // clang-format off
    row("no arguments", {}) << int(A::Run) << "" << none << "" << "";
    row("-iconic", {"-iconic"}) << int(A::Run) << "" << min << "" << "";
    row("-maximized", {"-maximized"}) << int(A::Run) << "" << max << "" << "";
    row("--iconic, two dashes", {"--iconic"}) << int(A::Run) << "" << min << "" << "";
    row("-iconic -maximized: the last counts", {"-iconic", "-maximized"}) << int(A::Run) << "" << max << "" << "";
    row("-maximized -iconic: the last counts", {"-maximized", "-iconic"}) << int(A::Run) << "" << min << "" << "";
    row("-display NAME", {"-display", ":3"}) << int(A::Run) << "" << none << ":3" << "";
    row("--display NAME", {"--display", ":3.1"}) << int(A::Run) << "" << none << ":3.1" << "";
    // Qt reads these values only as the next argument: with "=" Qt would
    // open another display, or platform, than the one checked
    row("--display=NAME", {"--display=:3.1"})
        << int(A::UsageError)
        << "--display takes its value as the next argument, as Qt reads it: '--display :3.1', not '--display=:3.1'"
        << none << "" << "";
    row("-platform=NAME", {"-platform=offscreen"})
        << int(A::UsageError)
        << "-platform takes its value as the next argument, as Qt reads it: '-platform offscreen', not "
           "'-platform=offscreen'"
        << none << "" << "";
    row("--platformpluginpath=FOLDER", {"--platformpluginpath=/p"})
        << int(A::UsageError)
        << "--platformpluginpath takes its value as the next argument, as Qt reads it: '--platformpluginpath "
           "/p', not '--platformpluginpath=/p'"
        << none << "" << "";
    row("a value with \"=\" in it", {"-platform", "offscreen:configfile=/p"})
        << int(A::Run) << "" << none << "" << "offscreen:configfile=/p";
    row("Qt's options pass", {"-platform", "offscreen", "-style", "fusion", "-reverse", "-iconic"})
        << int(A::Run) << "" << min << "" << "offscreen";
    row("-h", {"-h"}) << int(A::Help) << "" << none << "" << "";
    row("--help among others", {"-iconic", "--help"}) << int(A::Help) << "" << none << "" << "";
    row("--version", {"--version"}) << int(A::Version) << "" << none << "" << "";
    row("unknown long option", {"--bogus"}) << int(A::UsageError) << "unknown option '--bogus'" << none << ""
                                            << "";
    row("unknown option, one dash", {"-x"}) << int(A::UsageError) << "unknown option '-x'" << none << "" << "";
    row("no abbreviations", {"-ico"}) << int(A::UsageError) << "unknown option '-ico'" << none << "" << "";
    row("-iconic is not -i -c -o ...", {"-ic"}) << int(A::UsageError) << "unknown option '-ic'" << none << ""
                                                << "";
    row("unknown option before --help", {"--bogus", "--help"})
        << int(A::UsageError) << "unknown option '--bogus'" << none << "" << "";
    row("missing value", {"-display"}) << int(A::UsageError) << "-display needs a value" << none << ""
                                       << "";
    row("value on a flag", {"-iconic=yes"}) << int(A::UsageError) << "-iconic takes no value" << none
                                            << "" << "";
    row("stray argument", {"picture.png"}) << int(A::UsageError) << "unexpected argument 'picture.png'" << none
                                           << "" << "";
    row("-- ends the options", {"--", "-iconic"})
        << int(A::UsageError) << "unexpected argument '-iconic'" << none << "" << "";
    // clang-format on
}

void StartupTest::commandLine()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(int, action);
    QFETCH(QString, error);
    QFETCH(int, showState);
    QFETCH(QString, display);
    QFETCH(QString, platform);
    const TRotationCommandLine line = ParseRotationCommandLine(QByteArrayList{"/usr/bin/rotation"} + arguments);
    QCOMPARE(int(line.Action), action);
    QCOMPARE(line.Error, error);
    QCOMPARE(int(line.ShowState), showState);
    QCOMPARE(QString::fromLatin1(line.Display), display);
    QCOMPARE(QString::fromLatin1(line.Platform), platform);
}

void StartupTest::windowSystemChoice_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("askFor");
    QTest::addColumn<QStringList>("platforms");
    QTest::addColumn<QString>("display");
    QTest::addColumn<bool>("wayland");
    QTest::newRow("X session") << QStringList{"DISPLAY=:1", "XDG_SESSION_TYPE=x11"} << QStringList{} << ""
                               << QStringList{"xcb"} << ":1" << false;
    QTest::newRow("no display at all") << QStringList{} << QStringList{} << "" << QStringList{"xcb"} << ""
                                       << false;
    QTest::newRow("-display wins over DISPLAY")
        << QStringList{"DISPLAY=:1"} << QStringList{"-display", ":2"} << "" << QStringList{"xcb"} << ":2" << false;
    QTest::newRow("Wayland session: X asked for, then Wayland")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"} << QStringList{} << "xcb"
        << QStringList{"xcb", "wayland"} << ":0" << true;
    QTest::newRow("Wayland told by the session type")
        << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=:0"} << QStringList{} << "xcb"
        << QStringList{"xcb", "wayland"} << ":0" << true;
    QTest::newRow("Wayland without XWayland") << QStringList{"WAYLAND_DISPLAY=wayland-0"} << QStringList{} << "xcb"
                                              << QStringList{"xcb", "wayland"} << "" << true;
    QTest::newRow("QT_QPA_PLATFORM=wayland is kept")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=wayland"} << QStringList{} << ""
        << QStringList{"wayland"} << "" << true;
    QTest::newRow("QT_QPA_PLATFORM=offscreen needs no display")
        << QStringList{"QT_QPA_PLATFORM=offscreen"} << QStringList{} << "" << QStringList{"offscreen"} << ""
        << false;
    QTest::newRow("QT_QPA_PLATFORM=xcb in a Wayland session")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=xcb", "DISPLAY=:0"} << QStringList{} << ""
        << QStringList{"xcb"} << ":0" << true;
    QTest::newRow("-platform wins over QT_QPA_PLATFORM")
        << QStringList{"QT_QPA_PLATFORM=xcb"} << QStringList{"-platform", "offscreen"} << ""
        << QStringList{"offscreen"} << "" << false;
    QTest::newRow("-platform xcb in a Wayland session")
        << QStringList{"WAYLAND_DISPLAY=wayland-0"} << QStringList{"-platform", "xcb"} << "" << QStringList{"xcb"}
        << "" << true;
    QTest::newRow("a list, in its order") << QStringList{"QT_QPA_PLATFORM=xcb;offscreen"} << QStringList{} << ""
                                          << QStringList{"xcb", "offscreen"} << "" << false;
    QTest::newRow("xcb with plugin arguments")
        << QStringList{"QT_QPA_PLATFORM=xcb:nomitshm", "DISPLAY=:5"} << QStringList{} << ""
        << QStringList{"xcb:nomitshm"} << ":5" << false;
}

void StartupTest::windowSystemChoice()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(QString, askFor);
    QFETCH(QStringList, platforms);
    QFETCH(QString, display);
    QFETCH(bool, wayland);
    const TWindowSystem s = SystemFor(environment, arguments);
    QCOMPARE(QString::fromLatin1(s.AskFor), askFor);
    QCOMPARE(s.Platforms, Bytes(platforms));
    QCOMPARE(QString::fromLatin1(s.Display), display);
    QCOMPARE(s.WaylandSession, wayland);
}

void StartupTest::platformThatCannotBeUsed_data()
{
    // The probe's answers: the plugins there are, the displays that open
    // and the sockets where a compositor listens.
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("plugins");
    QTest::addColumn<QStringList>("answering"); // displays and sockets
    QTest::addColumn<QString>("refusal");
    const QStringList qt{"eglfs", "offscreen", "xcb"};
    const QString has = QStringLiteral(" (it has eglfs, offscreen, xcb)");
    QTest::newRow("X, display there") << QStringList{"DISPLAY=:1"} << QStringList{} << qt << QStringList{":1"}
                                      << "";
    QTest::newRow("X, no display") << QStringList{} << QStringList{} << qt << QStringList{}
                                   << "cannot open the display ''; it needs an X server or a Wayland session";
    const QString neither = QStringLiteral("; in a Wayland session it needs XWayland, or Qt's Wayland plugin and "
                                           "the compositor");
    QTest::newRow("Wayland session, neither XWayland nor the plugin")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=/run/user/7"} << QStringList{} << qt
        << QStringList{} << "cannot open the display ''; Qt has no platform plugin 'wayland' here" + has + neither;
    QTest::newRow("Wayland session, neither XWayland nor the compositor")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=/run/user/7"} << QStringList{}
        << QStringList{"wayland", "xcb"} << QStringList{}
        << "cannot open the display ''; no Wayland compositor answers at '/run/user/7/wayland-0'" + neither;
    QTest::newRow("Wayland session without XWayland: Wayland")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=/run/user/7"} << QStringList{}
        << QStringList{"wayland", "xcb"} << QStringList{"/run/user/7/wayland-0"} << "";
    QTest::newRow("Wayland session with XWayland: X") << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1"}
                                                      << QStringList{} << qt << QStringList{":1"} << "";
    QTest::newRow("no Wayland plugin") << QStringList{"QT_QPA_PLATFORM=wayland"} << QStringList{} << qt
                                       << QStringList{} << "Qt has no platform plugin 'wayland' here" + has;
    QTest::newRow("-platform wayland, no plugin")
        << QStringList{"DISPLAY=:1"} << QStringList{"-platform", "wayland"} << qt << QStringList{":1"}
        << "Qt has no platform plugin 'wayland' here" + has;
    QTest::newRow("the case of a name does not count")
        << QStringList{"QT_QPA_PLATFORM=OffScreen"} << QStringList{} << qt << QStringList{} << "";
    QTest::newRow("a list, nothing usable")
        << QStringList{"QT_QPA_PLATFORM=wayland;xcb"} << QStringList{} << qt << QStringList{}
        << "none of the platforms 'wayland;xcb' can be used: Qt has no platform plugin 'wayland' here" + has +
               "; cannot open the display ''";
    QTest::newRow("a list, the second usable") << QStringList{"QT_QPA_PLATFORM=wayland;xcb", "DISPLAY=:1"}
                                               << QStringList{} << qt << QStringList{":1"} << "";
    QTest::newRow("a list, the first usable: the second not looked at")
        << QStringList{"QT_QPA_PLATFORM=offscreen;xcb"} << QStringList{} << qt << QStringList{} << "";
    QTest::newRow("Wayland plugin, no compositor")
        << QStringList{"QT_QPA_PLATFORM=wayland", "XDG_RUNTIME_DIR=/run/user/7"} << QStringList{}
        << QStringList{"wayland", "xcb"} << QStringList{}
        << "no Wayland compositor answers at '/run/user/7/wayland-0'";
    QTest::newRow("Wayland plugin, compositor there")
        << QStringList{"QT_QPA_PLATFORM=wayland-egl", "XDG_RUNTIME_DIR=/run/user/7", "WAYLAND_DISPLAY=w-1"}
        << QStringList{} << QStringList{"wayland-egl"} << QStringList{"/run/user/7/w-1"} << "";
    QTest::newRow("Wayland plugin, a socket path")
        << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=/tmp/w"} << QStringList{}
        << QStringList{"wayland"} << QStringList{"/tmp/w"} << "";
    QTest::newRow("Wayland plugin, no runtime folder")
        << QStringList{"QT_QPA_PLATFORM=wayland"} << QStringList{} << QStringList{"wayland"} << QStringList{}
        << "no Wayland display: XDG_RUNTIME_DIR is not set";
    QTest::newRow("Wayland plugin, a socket handed over")
        << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_SOCKET=5"} << QStringList{} << QStringList{"wayland"}
        << QStringList{} << "";
    QTest::newRow("no plugin found at all: left to Qt")
        << QStringList{"QT_QPA_PLATFORM=minimal"} << QStringList{} << QStringList{} << QStringList{} << "";
    QTest::newRow("a display with an escape sequence")
        << QStringList{"DISPLAY=\x1b]0;owned\x07:1"} << QStringList{} << qt << QStringList{}
        << "cannot open the display '\\x1b]0;owned\\x07:1'; it needs an X server or a Wayland session";
    QTest::newRow("a long display, shortened")
        << QStringList{"DISPLAY=" + QString(100000, QLatin1Char('d'))} << QStringList{} << qt << QStringList{}
        << "cannot open the display '" + QString(60, QLatin1Char('d')) +
               "...'; it needs an X server or a Wayland session";
    QTest::newRow("a display byte that is not UTF-8")
        << QStringList{QString::fromLatin1("DISPLAY=:1\xff")} << QStringList{} << qt << QStringList{}
        << "cannot open the display ':1\\xff'; it needs an X server or a Wayland session";
    // The names as Qt reads them: nothing trimmed, empty parts passed over
    QTest::newRow("a blank before the name")
        << QStringList{"QT_QPA_PLATFORM= offscreen"} << QStringList{} << qt << QStringList{}
        << "Qt has no platform plugin ' offscreen' here" + has;
    QTest::newRow("empty parts between colons")
        << QStringList{"QT_QPA_PLATFORM=:offscreen:"} << QStringList{} << qt << QStringList{} << "";
    QTest::newRow("an entry of colons alone")
        << QStringList{"QT_QPA_PLATFORM=::"} << QStringList{} << qt << QStringList{} << "'::' names no platform";
}

void StartupTest::platformThatCannotBeUsed()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, plugins);
    QFETCH(QStringList, answering);
    QFETCH(QString, refusal);
    QCOMPARE(WindowSystemRefusal(SystemFor(environment, arguments), ProbeFinding(plugins, answering)), refusal);
}

void StartupTest::platformChosen_data()
{
    // The platform Qt is asked for, and the line said when the program runs
    // on Wayland for want of X.
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("answering"); // displays and sockets
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("note");
    const QString placed = QStringLiteral(": running on Wayland, where the compositor places the windows");
    QTest::newRow("X session") << QStringList{"DISPLAY=:1"} << QStringList{":1"} << "xcb"
                               << "";
    QTest::newRow("Wayland session with XWayland")
        << QStringList{"WAYLAND_DISPLAY=w-1", "XDG_RUNTIME_DIR=/r", "DISPLAY=:1"} << QStringList{":1", "/r/w-1"}
        << "xcb"
        << "";
    QTest::newRow("Wayland session without XWayland")
        << QStringList{"WAYLAND_DISPLAY=w-1", "XDG_RUNTIME_DIR=/r"} << QStringList{"/r/w-1"} << "wayland"
        << "cannot open the display ''" + placed;
    QTest::newRow("Wayland session, XWayland gone")
        << QStringList{"WAYLAND_DISPLAY=w-1", "XDG_RUNTIME_DIR=/r", "DISPLAY=:9"} << QStringList{"/r/w-1"}
        << "wayland"
        << "cannot open the display ':9'" + placed;
    QTest::newRow("Wayland named: no line")
        << QStringList{"WAYLAND_DISPLAY=w-1", "XDG_RUNTIME_DIR=/r", "QT_QPA_PLATFORM=xcb;wayland"}
        << QStringList{"/r/w-1"} << "wayland"
        << "";
}

void StartupTest::platformChosen()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, answering);
    QFETCH(QString, platform);
    QFETCH(QString, note);
    const TPlatformChoice choice =
        ChoosePlatform(SystemFor(environment, {}), ProbeFinding({"offscreen", "wayland", "xcb"}, answering));
    QCOMPARE(choice.Refusal, QString());
    QCOMPARE(QString::fromLatin1(choice.Platform), platform);
    QCOMPARE(choice.Note, note);
}

void StartupTest::displayAnswerSaid_data()
{
    // What the X server at DISPLAY answered, and the line that says it.
    using K = TDisplayAnswer::TKind;
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("reason");
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("refusal");
    // Xvfb's, as the check keeps it (without the line break at its end)
    const QByteArray xvfb = "Authorization required, but no authorization protocol specified";
    QTest::newRow("refused, with the server's text")
        << QStringList{"DISPLAY=:78"} << int(K::Refused) << xvfb << 0
        << "the X server on ':78' refused the connection: 'Authorization required, but no authorization protocol "
           "specif...'";
    QTest::newRow("refused, with escape sequences and a line break")
        << QStringList{"DISPLAY=:78"} << int(K::Refused) << QByteArray("\x1b[2J\nno\x1b]0;owned\x07") << 0
        << "the X server on ':78' refused the connection: '\\x1b[2J\\x0ano\\x1b]0;owned\\x07'";
    QTest::newRow("refused, a line break alone") << QStringList{"DISPLAY=:78"} << int(K::Refused) << QByteArray()
                                                 << 0 << "the X server on ':78' refused the connection";
    QTest::newRow("refused, the list goes on")
        << QStringList{"DISPLAY=:78", "QT_QPA_PLATFORM=xcb;offscreen"} << int(K::Refused) << xvfb << 0 << "";
    QTest::newRow("screen 1") << QStringList{"DISPLAY=:77.1"} << int(K::NoScreen) << QByteArray() << 1
                              << "the X server on ':77.1' has no screen 1";
    QTest::newRow("screen -1") << QStringList{"DISPLAY=:77.-1"} << int(K::NoScreen) << QByteArray() << -1
                               << "the X server on ':77.-1' has no screen -1";
    // libxcb keeps the screen in an int: the name's own number is said
    QTest::newRow("screen 99999999999")
        << QStringList{"DISPLAY=:77.99999999999"} << int(K::NoScreen) << QByteArray() << 1215752191
        << "the X server on ':77.99999999999' has no screen '99999999999'";
    QTest::newRow("a screen it lacks stops the list")
        << QStringList{"DISPLAY=:77.1", "QT_QPA_PLATFORM=xcb;offscreen"} << int(K::NoScreen) << QByteArray() << 1
        << "the X server on ':77.1' has no screen 1";
    QTest::newRow("no answer") << QStringList{"DISPLAY=127.0.0.1:79"} << int(K::Silent) << QByteArray() << 0
                               << "the X server on '127.0.0.1:79' does not answer (waited 5 seconds)";
    QTest::newRow("no answer stops the list")
        << QStringList{"DISPLAY=127.0.0.1:79", "QT_QPA_PLATFORM=xcb;offscreen"} << int(K::Silent) << QByteArray()
        << 0 << "the X server on '127.0.0.1:79' does not answer (waited 5 seconds)";
}

void StartupTest::displayAnswerSaid()
{
    QFETCH(QStringList, environment);
    QFETCH(int, kind);
    QFETCH(QByteArray, reason);
    QFETCH(int, screen);
    QFETCH(QString, refusal);
    TPlatformProbe probe;
    probe.Plugins = [] { return QStringList{"offscreen", "xcb"}; };
    probe.OpenDisplay = [&](const QByteArray &) {
        TDisplayAnswer answer;
        answer.Kind = TDisplayAnswer::TKind(kind);
        answer.Reason = reason;
        answer.Screen = screen;
        return answer;
    };
    probe.CompositorAnswers = [](const QByteArray &) { return false; };
    QCOMPARE(WindowSystemRefusal(SystemFor(environment, {}), probe), refusal);
}

void StartupTest::displayCheckAgainstServers_data()
{
    // What the check finds, against servers of the test's own. The text of
    // a server that refuses reaches no terminal: libxcb writes it straight
    // to standard error, and the check holds it, to be quoted.
    using K = TDisplayAnswer::TKind;
    using M = TFakeXServer::TManner;
    QTest::addColumn<int>("manner");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("reason");
    const QByteArray raw = QByteArray("\x1b]0;owned\x07\x1b[2J\nno entry ") + QByteArray(100, 'x');
    QTest::newRow("nothing there") << int(M::Absent) << QByteArray() << int(K::NoServer) << QByteArray();
    QTest::newRow("refused, with a text of its own") << int(M::Refusing) << raw << int(K::Refused) << raw;
    // waits the check's 5 seconds
    QTest::newRow("never answers") << int(M::Silent) << QByteArray() << int(K::Silent) << QByteArray();
}

void StartupTest::displayCheckAgainstServers()
{
    QFETCH(int, manner);
    QFETCH(QByteArray, text);
    QFETCH(int, kind);
    QFETCH(QByteArray, reason);
    const rotation::qt::THeldStandardError terminal;
    TFakeXServer server(TFakeXServer::TManner(manner), text);
    QVERIFY2(!server.Display().isEmpty(), "the system gave the test no port above 6000 on 127.0.0.1");
    const TDisplayCheck check(server.Display());
    QCOMPARE(int(check.Answer().Kind), kind);
    QCOMPARE(check.Answer().Reason, reason);
    QCOMPARE(terminal.Text(), QByteArray());
}

// The folder of Qt's plugins holds X's and the offscreen one (which the
// tests run on); a folder of plugins named with -platformpluginpath is
// looked at first.
void StartupTest::platformPluginsFound()
{
    const QStringList found = PlatformPlugins(QByteArray());
    QVERIFY2(found.contains(QLatin1String("xcb")) && found.contains(QLatin1String("offscreen")),
             qPrintable(found.join(QLatin1Char(' '))));
    QCOMPARE(PlatformPlugins("/nonexistent"), found);
}

// A socket where something listens, one where nothing does any more.
void StartupTest::compositorSocket()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("wayland-1")));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(listening >= 0);
    QVERIFY(::bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
    QVERIFY(::listen(listening, 4) == 0);
    QVERIFY(SocketAnswers(path));
    ::close(listening);
    QVERIFY(!SocketAnswers(path));
    QVERIFY(!SocketAnswers(QFile::encodeName(dir.filePath(QStringLiteral("none")))));
}

ROTATION_APP_TEST(StartupTest);

#include "startup_test.moc"
