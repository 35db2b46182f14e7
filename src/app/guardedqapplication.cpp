#include "app/guardedqapplication.h"

#include "app/application.h"

#include <stdexcept>

TGuardedQApplication::TGuardedQApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TGuardedQApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        if (Application)
            Application->HandleException(e);
    } catch (...) {
        if (Application)
            Application->HandleException(std::runtime_error(""));
    }
    return false;
}
