#include "app/pacer.h"

#include "core/seconds.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <memory>

TSteadyClock::TSteadyClock()
{
    // A coarse timer may fire 5 % early or late; rows 10 ms apart want
    // the millisecond.
    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);
    elapsed_.start();
}

qint64 TSteadyClock::Now()
{
    return elapsed_.nsecsElapsed();
}

void TSteadyClock::ServeUntil(qint64 deadline)
{
    const qint64 left = deadline - Now();
    if (left <= 0)
        return;
    // The timer only wakes the loop: one pass handles whatever came (the
    // timer's event at the least) and returns.
    wake_.start(std::chrono::milliseconds((left + 999999) / 1000000));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

namespace {

bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

// An input event kept to be handed on later, as the means to make it anew
// at that moment. A pointer event (mouse, wheel, enter) shares its point
// with the device's own, which Qt sets again for the events it makes later
// (a hover leave, made when a held leave is handed on, moved the point of
// the release that followed it to the scene's (-1, -1), and the release
// reached the control it was pressed on at (-12, -745)): such an event is
// kept as its values and made only when it is handed on, so that nothing
// moves its point in between.
std::function<std::unique_ptr<QEvent>()> Keep(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        const auto *m = static_cast<const QMouseEvent *>(event);
        return
            [type = m->type(), position = m->position(), scene = m->scenePosition(), global = m->globalPosition(),
             button = m->button(), buttons = m->buttons(), modifiers = m->modifiers(),
             device = QPointer<const QPointingDevice>(m->pointingDevice()), time = m->timestamp()] {
                auto e = std::make_unique<QMouseEvent>(type, position, scene, global, button, buttons, modifiers,
                                                       device.data());
                e->setTimestamp(time);
                return e;
            };
    }
    case QEvent::Wheel: {
        const auto *w = static_cast<const QWheelEvent *>(event);
        return [position = w->position(), global = w->globalPosition(), pixels = w->pixelDelta(),
                angle = w->angleDelta(), buttons = w->buttons(), modifiers = w->modifiers(), phase = w->phase(),
                inverted = w->inverted(), source = w->source(),
                device = QPointer<const QPointingDevice>(w->pointingDevice()), time = w->timestamp()] {
            auto e = std::make_unique<QWheelEvent>(position, global, pixels, angle, buttons, modifiers, phase,
                                                   inverted, source, device.data());
            e->setTimestamp(time);
            return e;
        };
    }
    case QEvent::Enter: {
        const auto *n = static_cast<const QEnterEvent *>(event);
        return [position = n->position(), scene = n->scenePosition(), global = n->globalPosition(),
                device = QPointer<const QPointingDevice>(n->pointingDevice())] {
            return std::make_unique<QEnterEvent>(position, scene, global, device.data());
        };
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto *k = static_cast<const QKeyEvent *>(event);
        auto copy = std::make_shared<QKeyEvent>(k->type(), k->key(), k->modifiers(), k->nativeScanCode(),
                                                k->nativeVirtualKey(), k->nativeModifiers(), k->text(),
                                                k->isAutoRepeat(), static_cast<quint16>(k->count()), k->device());
        copy->setTimestamp(k->timestamp());
        return [copy] { return std::unique_ptr<QEvent>(copy->clone()); };
    }
    default: {
        // (touch and tablet input, which the windows do not take, as Qt
        // copies it)
        const std::shared_ptr<QEvent> copy(event->clone());
        return [copy] { return std::unique_ptr<QEvent>(copy->clone()); };
    }
    }
}

} // namespace

// While a row waits: input on its way to a window is kept back (the window
// system has already handed it over, so it is held here, not left queued
// there), except input aimed at the control let through.
class TPacer::THold final : public QObject {
public:
    explicit THold(TPacer &pacer) : pacer_(pacer) { qApp->installEventFilter(this); }
    ~THold() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (!receiver->isWindowType() || !IsInput(event->type()))
            return false;
        if (pacer_.AimsAtControl(static_cast<QWindow *>(receiver), event))
            return false;
        pacer_.held_.emplace_back(receiver, Keep(event));
        if (event->type() == QEvent::MouseButtonPress)
            ++pacer_.heldPresses_.Clicks;
        else if (event->type() == QEvent::KeyPress && !static_cast<QKeyEvent *>(event)->isAutoRepeat())
            ++pacer_.heldPresses_.Keys;
        return true;
    }

private:
    TPacer &pacer_;
};

TPacer::TPacer(std::function<bool()> ending) : ending_(std::move(ending)), clock_(std::make_unique<TSteadyClock>())
{}

TPacer::~TPacer() = default;

void TPacer::SetPace(double seconds)
{
    pace_ = std::isfinite(seconds) && seconds > 0 ? std::min(seconds, rotation::kLongestPace) : 0;
}

void TPacer::SetClock(std::unique_ptr<TPaceClock> clock)
{
    clock_ = std::move(clock);
}

void TPacer::LetThrough(QWidget *control)
{
    control_ = control;
}

void TPacer::LetThroughWindow(QWidget *window)
{
    window_ = window;
}

void TPacer::Hold(const std::function<bool()> &done)
{
    const THold hold(*this);
    // A timer now and then, so that `done` is looked at even if nothing
    // comes from the window system.
    QTimer wake;
    wake.start(50);
    while (!ending_() && !done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

TPacer::THeldPresses TPacer::DropHeld()
{
    const THeldPresses dropped = heldPresses_;
    held_.clear();
    heldPresses_ = {};
    return dropped;
}

void TPacer::ScanStarting(int rows)
{
    scanning_ = pace_ > 0 && rows > 0 && !ending_();
    if (!scanning_)
        return;
    rows_ = rows;
    start_ = clock_->Now();
}

void TPacer::RowShown(int row)
{
    if (!scanning_)
        return;
    const qint64 deadline = start_ + std::llround(static_cast<double>(row + 1) * pace_ * 1e9 / rows_);
    if (clock_->Now() >= deadline)
        return;
    const THold hold(*this);
    while (!ending_() && clock_->Now() < deadline)
        clock_->ServeUntil(deadline);
}

void TPacer::ScanEnded()
{
    scanning_ = false;
    pressedOnControl_ = false;
    // Each in its turn of the event loop, as a posted event would be, and
    // made as it is handed on.
    for (auto &[receiver, make] : held_)
        if (receiver)
            QMetaObject::invokeMethod(
                receiver,
                [receiver = receiver.data(), make = std::move(make)] {
                    const std::unique_ptr<QEvent> event = make();
                    QCoreApplication::sendEvent(receiver, event.get());
                },
                Qt::QueuedConnection);
    held_.clear();
    heldPresses_ = {};
}

// A press on the control (or a double click), and the moves and the
// release that follow it; Space on the control when it has the focus, as a
// push button takes it. The input may come to any window of the control's
// form, native child windows included.
bool TPacer::AimsAtControl(QWindow *window, QEvent *event)
{
    if (QWidget *through = window_) {
        QWidget *target = QWidget::find(window->winId());
        if (target && target->window() == through->window())
            return true;
    }
    QWidget *control = control_;
    if (!control)
        return false;
    // The form's own window, or the native window of one of its widgets
    // (once a widget is made native, its siblings and ancestors are too, and
    // the window system then hands input to the innermost native window
    // under the pointer): Qt knows the widget of every native window.
    QWidget *form = control->window();
    QWidget *target = QWidget::find(window->winId());
    if (!target || target->window() != form)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // the position is the window's own, and so the target widget's
        const QWidget *at = target->childAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        if (!at)
            at = target;
        if (at == control || control->isAncestorOf(at))
            pressedOnControl_ = true;
        return pressedOnControl_;
    }
    case QEvent::MouseMove:
        return pressedOnControl_;
    case QEvent::MouseButtonRelease: {
        const bool through = pressedOnControl_;
        if (static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton)
            pressedOnControl_ = false;
        return through;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        return form->focusWidget() == control && (key == Qt::Key_Space || key == Qt::Key_Select);
    }
    default:
        return false;
    }
}
