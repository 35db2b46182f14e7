// A top-level window of the program, placed by its outer rectangle.
#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>

class TWindowPlacement;

// Its layout is built by the constructor; FormCreate is the creation
// handler, run by TApplication::CreateForm once the program-wide reference
// is set. Closing the main window ends the program; closing any other only
// hides it.
class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget *parent = nullptr);

    // Position and size of the outer window, frame included, and the size
    // of the client area (windowframe.h: the frame is asked for before the
    // window is first shown, and the window placed again where it shows with
    // another).
    void SetBounds(int left, int top, int width, int height);
    void SetLeft(int left);
    void SetTop(int top);
    void SetClientSize(int width, int height);

protected:
    friend class TApplication;
    virtual void FormCreate() {}
    void closeEvent(QCloseEvent *event) override;

private:
    QRect Outer(const QMargins &frame);

    TWindowPlacement *placement_;
    // The outer rectangle asked for; its size is kept from the client
    // size when that was set last.
    QRect outer_;
    bool clientSizeSet_ = false;
    QSize clientSize_;
};
