#include "render/paintingthread.h"

#include "render/qtmessages.h"

#include <QSemaphore>
#include <QThreadPool>

namespace rotation::render {

namespace {

// The painting thread fills spans of a few rows: a small stack will do.
constexpr uint kPaintingStack = 1u << 20;

} // namespace

bool KeepOnePaintingThread()
{
    static QSemaphore started;
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);
    pool->setStackSize(kPaintingStack);
    pool->start([] { started.release(); });
    for (int waited = 0; waited < 10000 && !QtThreadFailed(); waited += 10)
        if (started.tryAcquire(1, 10))
            return true;
    return false;
}

} // namespace rotation::render
