// The application object: start-up of the windows, the event loop, the
// message drain and the standard error report (the box with the message as
// ErrorBoxText words it, command.h, under the application title).
#pragma once

#include "app/form.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>

class TApplication : public QObject {
    Q_OBJECT
public:
    explicit TApplication(QObject *parent = nullptr);
    ~TApplication() override;

    // The first step of the start (CreateProgramWindows: Initialize, then
    // CreateForm; main then calls Run), before any window is made. The
    // constructor has prepared everything it would, so it does nothing.
    void Initialize() {}

    // Creates a window: the reference is set before the creation handler
    // runs; an error in the handler is reported and creation goes on; the
    // window is then shown. The first window whose creation finishes
    // becomes the main window. If the constructor itself fails, the
    // reference stays null and the error passes on.
    template <class T>
    void CreateForm(T *&reference)
    {
        reference = nullptr;
        T *form = new T();
        reference = form;
        FinishCreation(form);
    }

    // Shows the main window if it is not shown yet (in the start-up show
    // state), then runs the event loop until the program is asked to end.
    int Run();

    // Takes every pending message and handles it; returns when none is left.
    void ProcessMessages();

    // Ends the event loop at its next turn.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // The standard error report: a modal box with the message.
    void HandleException(const std::exception &error);

    // Runs a handler; an error that escapes it ends it and is reported.
    void Guard(const std::function<void()> &handler);

    QWidget *MainForm() const { return mainForm_; }

    // The show state that whoever started the program asked for.
    Qt::WindowState StartupShowState = Qt::WindowNoState;

private:
    void FinishCreation(TForm *form);

    QPointer<QWidget> mainForm_;
    QString title_;
    bool terminated_ = false;
};

// The one application object, as the windows reach it.
extern TApplication *Application;
