// What Qt says of its own set-up, which says nothing of the work: where
// XDG_RUNTIME_DIR is not set (ssh, su, a container) or names a folder Qt
// finds wrong, Qt says so at every start ("QStandardPaths: XDG_RUNTIME_DIR
// not set, defaulting to '/tmp/runtime-root'") and makes its own folder
// instead. Neither program uses the folder; both hold these words back.
#pragma once

#include <QString>

namespace rotation::qt {

// The rule: a message of Qt's that is such chatter.
bool IsQtChatter(const QString &message);

// From here on, for the rest of the process, Qt's chatter is not said, and
// every other message goes on to the handler that was there before (a
// handler installed later, such as THeldQtMessages, hands its messages on to
// this one). Call before the application object is made.
void HoldBackQtChatter();

} // namespace rotation::qt
