/*
 * Puts a handler in Qt's place that stores messages under a mutex until they are said or dropped.
 * Qt's handler is a plain function without a context pointer, so Hold finds its object through
 * gHolder, which is set before the handler goes in and cleared after it is out.
 */
#include "qtsurface/heldmessages.h"

namespace rotation::qt {

namespace {

THeldQtMessages *gHolder = nullptr;

} // namespace

THeldQtMessages::THeldQtMessages(std::function<void(const QString &message)> onFatal)
    : onFatal_(std::move(onFatal)), previous_(nullptr)
{
    Q_ASSERT(!gHolder);
    gHolder = this;
    previous_ = qInstallMessageHandler(Hold);
}

THeldQtMessages::~THeldQtMessages()
{
    // After SayHeld the handler is already back, and a second install could displace a newer one.
    if (holding_)
        qInstallMessageHandler(previous_);
    gHolder = nullptr;
}

void THeldQtMessages::Hold(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    THeldQtMessages &h = *gHolder;
    if (type == QtFatalMsg) {
        if (h.onFatal_)
            h.onFatal_(text);
        h.previous_(type, context, text);
        return;
    }
    const std::lock_guard<std::mutex> lock(h.mutex_);
    h.held_.push_back({type, context.file, context.function, context.category, context.line, text});
}

QStringList THeldQtMessages::Texts() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    QStringList texts;
    for (const TMessage &m : held_)
        texts << m.Text;
    return texts;
}

void THeldQtMessages::SayHeld()
{
    if (holding_) {
        qInstallMessageHandler(previous_);
        holding_ = false;
    }
    // Swapped out under the lock and said outside it, so a slow handler blocks no thread in Hold.
    std::vector<TMessage> held;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        held.swap(held_);
    }
    for (const TMessage &m : held) {
        // A null name stays null, not an empty string, as Qt's handlers tell the two apart.
        const auto text = [](const QByteArray &bytes) { return bytes.isNull() ? nullptr : bytes.constData(); };
        const QMessageLogContext context(text(m.File), m.Line, text(m.Function), text(m.Category));
        previous_(m.Type, context, m.Text);
    }
}

} // namespace rotation::qt
