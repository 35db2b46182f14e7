// Qt's messages held instead of said, for a while: a part of Qt that fails
// often says so besides its result (libpng's "libpng error: Read Error"
// from Qt's PNG reader, a platform plugin's warnings before its fatal
// error), and the caller says it better, in one line of its own.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <mutex>
#include <vector>

namespace rotation::qt {

// While an object of this class lives (one at a time), Qt's messages are
// held here. A fatal one goes on at once to the handler that was there
// before, unless `onFatal` takes it (it must not return: Qt aborts when a
// handler returns from a fatal message).
class THeldQtMessages {
public:
    explicit THeldQtMessages(std::function<void(const QString &message)> onFatal = nullptr);
    // The handler before is back; what is held and not said is dropped.
    ~THeldQtMessages();
    THeldQtMessages(const THeldQtMessages &) = delete;
    THeldQtMessages &operator=(const THeldQtMessages &) = delete;

    // The texts held so far, in order.
    QStringList Texts() const;
    // Puts the handler before back and hands it what was held, in order, as
    // Qt would have: from here on nothing is held.
    void SayHeld();

private:
    struct TMessage {
        QtMsgType Type;
        QByteArray File, Function, Category;
        int Line;
        QString Text;
    };
    static void Hold(QtMsgType type, const QMessageLogContext &context, const QString &text);

    std::function<void(const QString &)> onFatal_;
    QtMessageHandler previous_;
    bool holding_ = true;
    mutable std::mutex mutex_; // Qt's threads may say things too
    std::vector<TMessage> held_;
};

} // namespace rotation::qt
