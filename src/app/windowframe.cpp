#include "app/windowframe.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace {

// A window manager answers a request for the frame within a few
// milliseconds; one that is busy gets this long before the window is shown
// without it (and moved once the frame is known).
constexpr int kFrameAnswerMs = 1000;

// The EWMH atoms of Qt's connection, interned once for the process (some
// eighty requests sent together, one wait for their answers).
xcb_ewmh_connection_t *Ewmh(xcb_connection_t *c)
{
    static xcb_ewmh_connection_t ewmh{};
    static xcb_connection_t *interned = nullptr;
    if (interned != c) {
        if (interned)
            xcb_ewmh_connection_wipe(&ewmh);
        interned = nullptr;
        ewmh = {};
        if (!xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(c, &ewmh), nullptr))
            return nullptr;
        interned = c;
    }
    return &ewmh;
}

// A window manager that runs names a window of its own on the root, and
// that window names itself (a stale property of one that ended does not).
bool WindowManagerRuns(xcb_ewmh_connection_t *ewmh, xcb_window_t root)
{
    xcb_window_t wm = XCB_NONE;
    xcb_window_t self = XCB_NONE;
    return xcb_ewmh_get_supporting_wm_check_reply(ewmh, xcb_ewmh_get_supporting_wm_check(ewmh, root), &wm,
                                                  nullptr) &&
           xcb_ewmh_get_supporting_wm_check_reply(ewmh, xcb_ewmh_get_supporting_wm_check(ewmh, wm), &self,
                                                  nullptr) &&
           self == wm;
}

bool Supports(xcb_ewmh_connection_t *ewmh, int screen, xcb_atom_t atom)
{
    xcb_ewmh_get_atoms_reply_t supported;
    if (!xcb_ewmh_get_supported_reply(ewmh, xcb_ewmh_get_supported(ewmh, screen), &supported, nullptr))
        return false;
    const bool listed = std::find(supported.atoms, supported.atoms + supported.atoms_len, atom) !=
                        supported.atoms + supported.atoms_len;
    xcb_ewmh_get_atoms_reply_wipe(&supported);
    return listed;
}

// Qt's connection to the X server, with its EWMH atoms; none off X (the
// offscreen platform has an X interface too, without a connection).
struct TX11 {
    xcb_connection_t *Connection = nullptr;
    xcb_ewmh_connection_t *Ewmh = nullptr;
};

TX11 X11()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c =
        x11 && QGuiApplication::platformName() == QLatin1String("xcb") ? x11->connection() : nullptr;
    xcb_ewmh_connection_t *ewmh = c ? Ewmh(c) : nullptr;
    return ewmh ? TX11{c, ewmh} : TX11{};
}

// The screen of a window and its root; nb_screens when it cannot be told.
int ScreenOf(const TX11 &x, xcb_window_t w, xcb_window_t *root)
{
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(x.Connection, xcb_get_geometry(x.Connection, w), nullptr), &std::free);
    if (!geometry)
        return x.Ewmh->nb_screens;
    *root = geometry->root;
    return static_cast<int>(std::find_if(x.Ewmh->screens, x.Ewmh->screens + x.Ewmh->nb_screens,
                                         [&](const xcb_screen_t *s) { return s->root == geometry->root; }) -
                            x.Ewmh->screens);
}

// _NET_FRAME_EXTENTS of the window, in the window system's pixels, if it is
// there and can be a frame: each side no larger than the screen (a
// CARDINAL past that would be a negative margin in Qt's ints).
std::optional<QMargins> ReadFrameExtents(const TX11 &x, xcb_window_t w, int screen)
{
    xcb_ewmh_get_extents_reply_t e;
    if (!xcb_ewmh_get_frame_extents_reply(x.Ewmh, xcb_ewmh_get_frame_extents(x.Ewmh, w), &e, nullptr))
        return std::nullopt;
    const xcb_screen_t *s = x.Ewmh->screens[screen];
    if (e.left > s->width_in_pixels || e.right > s->width_in_pixels || e.top > s->height_in_pixels ||
        e.bottom > s->height_in_pixels)
        return std::nullopt;
    return QMargins(int(e.left), int(e.top), int(e.right), int(e.bottom));
}

QMargins InQtPixels(const QWidget *window, const QMargins &device)
{
    const qreal ratio = window->devicePixelRatioF();
    return QMargins(qRound(device.left() / ratio), qRound(device.top() / ratio), qRound(device.right() / ratio),
                    qRound(device.bottom() / ratio));
}

// The frame in the window system's pixels, asked of the window manager
// before the window is shown; none where it does not answer.
QMargins AskFrameExtents(QWidget *window)
{
    const auto w = static_cast<xcb_window_t>(window->winId());
    const TX11 x = X11();
    if (!x.Ewmh)
        return QMargins();
    xcb_window_t root = XCB_NONE;
    const int screen = ScreenOf(x, w, &root);
    if (screen == x.Ewmh->nb_screens || !WindowManagerRuns(x.Ewmh, root) ||
        !Supports(x.Ewmh, screen, x.Ewmh->_NET_REQUEST_FRAME_EXTENTS))
        return QMargins();

    xcb_ewmh_request_frame_extents(x.Ewmh, screen, w);
    xcb_flush(x.Connection);
    // The answer is a property on the window. Qt's own thread reads this
    // connection's events, so the PropertyNotify cannot be waited for here:
    // the property is read until it is there.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (const std::optional<QMargins> extents = ReadFrameExtents(x, w, screen))
            return *extents;
        if (waited.elapsed() > kFrameAnswerMs)
            return QMargins();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Tells the placement of a top-level window when the window manager may
// just have framed it or changed its frame: it was reparented or configured
// or a property of it (_NET_FRAME_EXTENTS) changed. Qt tells none of this
// itself, and a window manager that frames a window without moving it sends
// the window nothing else.
class TFrameWatch final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *e = static_cast<const xcb_generic_event_t *>(message);
        xcb_window_t w = XCB_NONE;
        switch (e->response_type & 0x7f) {
        case XCB_REPARENT_NOTIFY:
            w = reinterpret_cast<const xcb_reparent_notify_event_t *>(e)->window;
            break;
        case XCB_CONFIGURE_NOTIFY:
            w = reinterpret_cast<const xcb_configure_notify_event_t *>(e)->window;
            break;
        case XCB_PROPERTY_NOTIFY:
            w = reinterpret_cast<const xcb_property_notify_event_t *>(e)->window;
            break;
        default:
            return false;
        }
        if (QWidget *widget = QWidget::find(w))
            if (auto *placement = widget->findChild<TWindowPlacement *>(QString(), Qt::FindDirectChildrenOnly))
                placement->FrameMayHaveChanged();
        return false; // Qt handles the event as ever
    }
};

// Once per process; lives as long as it.
void WatchWindowFrames()
{
    static TFrameWatch *watch = nullptr;
    if (watch || !qApp)
        return;
    watch = new TFrameWatch;
    qApp->installNativeEventFilter(watch);
}

} // namespace

QMargins FrameBeforeShow(QWidget *window)
{
    return InQtPixels(window, AskFrameExtents(window));
}

QMargins ShownFrame(const QWidget *window)
{
    // Qt's window asks the window system afresh after each configure; the
    // widget's own frame geometry can lag behind where the window was
    // framed without being moved.
    const QWindow *w = window->windowHandle();
    return w ? w->frameMargins() : QMargins();
}

bool FrameToldByExtents(QWidget *window)
{
    const TX11 x = X11();
    if (!x.Ewmh)
        return false;
    xcb_window_t root = XCB_NONE;
    const int screen = ScreenOf(x, static_cast<xcb_window_t>(window->winId()), &root);
    return screen != x.Ewmh->nb_screens && WindowManagerRuns(x.Ewmh, root);
}

std::optional<QMargins> ToldFrame(QWidget *window)
{
    const TX11 x = X11();
    if (!x.Ewmh)
        return std::nullopt;
    const auto w = static_cast<xcb_window_t>(window->winId());
    xcb_window_t root = XCB_NONE;
    const int screen = ScreenOf(x, w, &root);
    if (screen == x.Ewmh->nb_screens)
        return std::nullopt;
    const std::optional<QMargins> device = ReadFrameExtents(x, w, screen);
    return device ? std::optional<QMargins>(InQtPixels(window, *device)) : std::nullopt;
}

TWindowPlacement::TWindowPlacement(QWidget *window, std::function<QRect(const QMargins &)> outer)
    : QObject(window), window_(window), outer_(std::move(outer))
{
    WatchWindowFrames();
    window->installEventFilter(this);
}

std::optional<QMargins> TWindowPlacement::KnownFrame()
{
    if (!sourceKnown_) {
        sourceKnown_ = true;
        byExtents_ = FrameToldByExtents(window_);
    }
    if (byExtents_) {
        // Once a frame was told, none is no frame but a window manager
        // that does not manage the window at the moment: openbox leaves
        // _NET_FRAME_EXTENTS at 0 while the window is withdrawn (hidden
        // with the drawing window's icon), until it frames it again.
        std::optional<QMargins> told = ToldFrame(window_);
        if (told && !told->isNull())
            framed_ = true;
        else if (told && framed_)
            told.reset();
        return told;
    }
    const QMargins shown = ShownFrame(window_);
    return shown.isNull() ? std::nullopt : std::optional<QMargins>(shown);
}

QMargins TWindowPlacement::Frame()
{
    if (const std::optional<QMargins> known = KnownFrame())
        return *known;
    if (!frameAsked_) {
        frameAsked_ = true;
        askedFrame_ = FrameBeforeShow(window_);
    }
    return askedFrame_;
}

void TWindowPlacement::Place()
{
    settled_ = false;
    Apply(Frame());
}

// The client rectangle inside the outer one: Qt places a window by its
// client area (the window manager keeps that where it is and puts the frame
// around it).
void TWindowPlacement::Apply(const QMargins &frame)
{
    placedWith_ = frame;
    const QRect client = outer_(frame).marginsRemoved(frame);
    placedAt_ = client.topLeft();
    window_->setGeometry(client);
}

bool TWindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    // Where the platform tells no frame before, the frame shows right after
    // the show (offscreen), or when the window manager moves the window.
    if (watched == window_ &&
        (event->type() == QEvent::Show || event->type() == QEvent::Move || event->type() == QEvent::Resize))
        FrameMayHaveChanged();
    return false;
}

void TWindowPlacement::FrameMayHaveChanged()
{
    // A window manager that tells its frame may tell it late (KWin sets
    // _NET_FRAME_EXTENTS a while after the window is mapped) or change it:
    // it is heard every time.
    if ((settled_ && !byExtents_) || checkQueued_)
        return;
    checkQueued_ = true;
    QMetaObject::invokeMethod(this, &TWindowPlacement::CheckShownFrame, Qt::QueuedConnection);
}

void TWindowPlacement::CheckShownFrame()
{
    checkQueued_ = false;
    if (!window_->isVisible())
        return;
    const std::optional<QMargins> frame = KnownFrame();
    if (!frame)
        return;
    if (byExtents_) {
        // Placed again for the frame told, while the window stands where it
        // was placed: its client where it was put, or moved along with a
        // frame that the window manager kept in place. One that the user
        // moved, or that is maximized or minimized, stays as it is.
        const QPoint at = window_->geometry().topLeft();
        const QPoint frameKept =
            placedAt_ - QPoint(placedWith_.left(), placedWith_.top()) + QPoint(frame->left(), frame->top());
        if (*frame != placedWith_ && (at == placedAt_ || at == frameKept) &&
            !(window_->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
            Apply(*frame);
        return;
    }
    if (settled_)
        return;
    settled_ = true;
    if (*frame != placedWith_)
        Apply(*frame);
}
