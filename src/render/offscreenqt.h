// Qt for a run without windows: the offscreen platform, Qt's messages
// through the renderer's handler (qtmessages.h), the room Qt needs to start,
// and the one thread its painting may use (paintingthread.h).
#pragma once

#include <QGuiApplication>

#include <optional>

namespace rotation::render {

class TOffscreenQt {
public:
    // Starts Qt, for as long as the object lives; `program` is argv[0].
    // Returns false, said, when there is no room to start it. A painting
    // thread that cannot start ends the process there, said, with status 1:
    // Qt's own ending would wait for it.
    bool Start(char *program);

private:
    // QGuiApplication keeps the reference to its arguments.
    int argc_ = 1;
    char *argv_[2] = {nullptr, nullptr};
    std::optional<QGuiApplication> application_;
};

} // namespace rotation::render
