/*
 * Filters Qt's messages by prefix, passing fatal ones and all others to the earlier handler.
 */
#include "qtsurface/qtchatter.h"

#include <QtGlobal>

namespace rotation::qt {

namespace {

QtMessageHandler gBefore = nullptr;

void DropChatter(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg && IsQtChatter(message))
        return;
    gBefore(type, context, message);
}

} // namespace

bool IsQtChatter(const QString &message)
{
    return message.startsWith(QLatin1String("QStandardPaths:"));
}

void HoldBackQtChatter()
{
    // A second install would return DropChatter itself as gBefore, and it would call itself
    // without end.
    if (gBefore)
        return; // once a process
    gBefore = qInstallMessageHandler(DropChatter);
}

} // namespace rotation::qt
