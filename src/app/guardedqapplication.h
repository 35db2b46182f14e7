// The program's QApplication.
#pragma once

#include <QApplication>

// QApplication that never lets an exception into Qt's event machinery: one
// that escapes an event handler is shown with the error report.
class TGuardedQApplication : public QApplication {
public:
    TGuardedQApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
