// What the tests of a paced "Draw" share: a clock the test moves, and the
// child's report that the drawing window was hidden.
#pragma once

#include "app/pacer.h"
#include "apptest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace apptest {

// Time stands still until a wait moves it to the wait's deadline; each
// wait serves pending events once, after `during` (if set) ran with the
// wait's number (from 1).
class FakeClock : public TPaceClock {
public:
    qint64 Now() override { return now; }
    void ServeUntil(qint64 deadline) override
    {
        deadlines.push_back(deadline);
        if (during)
            during(static_cast<int>(deadlines.size()));
        QCoreApplication::processEvents();
        now = std::max(now, deadline);
    }

    qint64 now = 123456789;
    std::vector<qint64> deadlines;
    std::function<void(int wait)> during;
};

// Puts a FakeClock under the program's pacer, at this pace (seconds).
inline FakeClock *UseFakeClock(double pace)
{
    auto clock = std::make_unique<FakeClock>();
    FakeClock *raw = clock.get();
    Draw2D->Pacer().SetClock(std::move(clock));
    Draw2D->Pacer().SetPace(pace);
    return raw;
}

// Installed on the drawing window in a child: says on standard output when
// the window is hidden.
struct HideReporter : QObject {
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Hide && o == Draw2D) {
            std::printf("drawing window hidden\n");
            std::fflush(stdout);
        }
        return false;
    }
};

} // namespace apptest
