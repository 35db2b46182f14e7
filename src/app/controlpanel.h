// The control panel: the angle entry and the three commands.
#pragma once

#include "app/form.h"

#include <QByteArray>

class QLabel;
class QLineEdit;
class QPushButton;
class TFontDialog;

class TControl_Panel : public TForm {
    Q_OBJECT
public:
    TControl_Panel();

    QPushButton *Button1 = nullptr; // "Draw"
    QPushButton *Button2 = nullptr; // "Exit"
    QLabel *Label1 = nullptr;       // the entry's caption, α =
    QLineEdit *Edit1 = nullptr;     // the angle in degrees, as text
    QLabel *StaticText9 = nullptr;  // the credit line, first piece
    QLabel *StaticText10 = nullptr; // and second piece
    QPushButton *Button3 = nullptr; // "Font"
    TFontDialog *FontDialog1 = nullptr;

    // The creation handler: creates and prepares the drawing window.
    void SetDrawCaption(QObject *Sender);
    // "Draw": the rotation command.
    void Construction(QObject *Sender);
    // "Exit": hides the drawing window and ends the program at once.
    void Finish(QObject *Sender);
    // "Font": the font chooser; a confirmed choice becomes the text font.
    void SetFont(QObject *Sender);

protected:
    void FormCreate() override { SetDrawCaption(this); }
};

// The control panel, set by the start sequence.
extern TControl_Panel *Control_Panel;

// The entry text as the conversion reads it: one byte per character, the
// ASCII characters as they are, every other character as a byte that is no
// digit, sign, point, blank or exponent letter.
QByteArray EntryBytes(const QString &text);

// The start sequence up to the event loop, and the clean-up after it; the
// drawing window is destroyed first.
void CreateProgramWindows();
void DestroyProgramWindows();

// Ends the process at once with status 0: the windows are destroyed, no
// close handling runs and no pending event is handled.
[[noreturn]] void EndProgramNow();
