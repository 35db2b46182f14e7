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

// The frame in the window system's pixels.
QMargins AskFrameExtents(QWidget *window)
{
    const auto w = static_cast<xcb_window_t>(window->winId());
    // (the offscreen platform has an X interface too, without a connection)
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c =
        x11 && QGuiApplication::platformName() == QLatin1String("xcb") ? x11->connection() : nullptr;
    xcb_ewmh_connection_t *ewmh = c ? Ewmh(c) : nullptr;
    if (!ewmh)
        return QMargins();
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr), &std::free);
    if (!geometry)
        return QMargins();
    const int screen =
        static_cast<int>(std::find_if(ewmh->screens, ewmh->screens + ewmh->nb_screens,
                                      [&](const xcb_screen_t *s) { return s->root == geometry->root; }) -
                         ewmh->screens);
    if (screen == ewmh->nb_screens || !WindowManagerRuns(ewmh, geometry->root) ||
        !Supports(ewmh, screen, ewmh->_NET_REQUEST_FRAME_EXTENTS))
        return QMargins();

    xcb_ewmh_request_frame_extents(ewmh, screen, w);
    xcb_flush(c);
    // The answer is a property on the window. Qt's own thread reads this
    // connection's events, so the PropertyNotify cannot be waited for here:
    // the property is read until it is there.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        xcb_ewmh_get_extents_reply_t extents;
        if (xcb_ewmh_get_frame_extents_reply(ewmh, xcb_ewmh_get_frame_extents(ewmh, w), &extents, nullptr))
            return QMargins(int(extents.left), int(extents.top), int(extents.right), int(extents.bottom));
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
    const QMargins device = AskFrameExtents(window);
    const qreal ratio = window->devicePixelRatioF();
    return QMargins(qRound(device.left() / ratio), qRound(device.top() / ratio), qRound(device.right() / ratio),
                    qRound(device.bottom() / ratio));
}

QMargins ShownFrame(const QWidget *window)
{
    // Qt's window asks the window system afresh after each configure; the
    // widget's own frame geometry can lag behind where the window was
    // framed without being moved.
    const QWindow *w = window->windowHandle();
    return w ? w->frameMargins() : QMargins();
}

TWindowPlacement::TWindowPlacement(QWidget *window, std::function<QRect(const QMargins &)> outer)
    : QObject(window), window_(window), outer_(std::move(outer))
{
    WatchWindowFrames();
    window->installEventFilter(this);
}

QMargins TWindowPlacement::Frame()
{
    const QMargins shown = ShownFrame(window_);
    if (!shown.isNull())
        return shown;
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
    window_->setGeometry(outer_(frame).marginsRemoved(frame));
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
    if (settled_ || checkQueued_)
        return;
    checkQueued_ = true;
    QMetaObject::invokeMethod(this, &TWindowPlacement::CheckShownFrame, Qt::QueuedConnection);
}

void TWindowPlacement::CheckShownFrame()
{
    checkQueued_ = false;
    if (settled_ || !window_->isVisible())
        return;
    const QMargins frame = ShownFrame(window_);
    if (frame.isNull())
        return;
    settled_ = true;
    if (frame != placedWith_)
        Apply(frame);
}
