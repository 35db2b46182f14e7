#include "app/controlpanel.h"

#include "app/application.h"
#include "app/drawrecord.h"
#include "app/fontdialog.h"
#include "app/graph2d_2005.h"
#include "app/scanwindow.h"
#include "core/angletext.h"
#include "core/command.h"
#include "core/startup.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

#include <cstdio>
#include <cstdlib>
#include <limits>

TControl_Panel *Control_Panel = nullptr;

namespace {

QFont PixelFont(const QString &family, int pixels)
{
    QFont f(family);
    f.setPixelSize(pixels);
    return f;
}

} // namespace

TControl_Panel::TControl_Panel()
{
    // The stored layout: positions and sizes in screen pixels.
    setObjectName(QStringLiteral("Control_Panel"));
    setWindowTitle(QString::fromUtf8(rotation::kControlPanelTitle));
    SetBounds(16, 42, 187, 173);
    setFont(PixelFont(QStringLiteral("MS Sans Serif"), 10));

    Button1 = new QPushButton(QStringLiteral("Draw"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(7, 7, 72, 33);
    Button2 = new QPushButton(QStringLiteral("Exit"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(7, 46, 72, 33);
    Edit1 = new QLineEdit(QString::fromUtf8(rotation::kStartEntry), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(39, 85, 40, 21);
    // The entry takes text of any length; the conversion copes with it.
    Edit1->setMaxLength(std::numeric_limits<int>::max());
    StaticText9 = new QLabel(QStringLiteral("\u00a9"), this);
    StaticText9->setObjectName(QStringLiteral("StaticText9"));
    StaticText9->setGeometry(7, 119, 11, 15);
    // The symbol font of the stored layout maps letters to Greek and other
    // signs; fonts here are Unicode, so the signs are written as themselves
    // in the window's face at the stored sizes.
    StaticText9->setFont(PixelFont(font().family(), 9));
    StaticText10 = new QLabel(QStringLiteral("rotation 2026"), this);
    StaticText10->setObjectName(QStringLiteral("StaticText10"));
    StaticText10->setGeometry(20, 119, 74, 15);
    StaticText10->setFont(PixelFont(QStringLiteral("Small Fonts"), 9));
    Button3 = new QPushButton(QStringLiteral("Font"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(88, 8, 65, 33);
    Label1 = new QLabel(QStringLiteral("\u03b1 ="), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(7, 85, 23, 19);
    Label1->setFont(PixelFont(font().family(), 16));
    Label1->setBuddy(Edit1);
    FontDialog1 = new TFontDialog(this);

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Edit1);
    setTabOrder(Edit1, Button3);
    Button1->setFocus();

    connect(Button1, &QPushButton::clicked, this,
            [this] { Application->Guard([this] { Construction(Button1); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Application->Guard([this] { Finish(Button2); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { Application->Guard([this] { SetFont(Button3); }); });
}

void TControl_Panel::SetDrawCaption(QObject *)
{
    Application->CreateForm(Draw2D);
    Draw2D->SetClientSize(rotation::kPictureSize, rotation::kPictureSize);
    Draw2D->SetDrawingSize(rotation::kPictureSize, rotation::kPictureSize);
    Draw2D->ClearImage(255, 255, 255);
    Draw2D->SetTop(40);
    Draw2D->SetLeft(202);
    Draw2D->setWindowTitle(QString::fromUtf8(rotation::kDrawingWindowTitle));
    Draw2D->show();
    Draw2D->Canvas.Font = rotation::StartupTextFont();
    // "Exit" ends the program at once, during a paced scan too.
    Draw2D->Pacer().LetThrough(Button2);
}

void TControl_Panel::Construction(QObject *)
{
    const QByteArray entry = EntryBytes(Edit1->text());
    // Input held back during a paced scan is handled once the command is
    // over, however it ends.
    const auto handBack = qScopeGuard([] { Draw2D->Pacer().ScanEnded(); });
    // The explain window hears how the command ends; its error still goes
    // to the error report.
    const std::string_view text(entry.constData(), static_cast<std::size_t>(entry.size()));
    TDrawRecord &record = Draw2D->DrawRecord();
    record.CommandStarting(Draw2D->ScanMethod);
    TScanWindow *scan = Draw2D->ScanWindow();
    try {
        rotation::RunRotation(*Draw2D, text, Draw2D->CommandHost(), nullptr, Draw2D->ScanMethod);
    } catch (const TScanStopped &) {
        // "Stop": the "Draw" ends after its row, and what was queued behind
        // it goes, and the "Scan" window says what went.
        const TPacer::THeldPresses dropped = Draw2D->Pacer().DropHeld();
        if (scan)
            scan->Dropped(dropped.Clicks, dropped.Keys);
    } catch (const std::exception &e) {
        record.CommandEnded(e.what());
        if (scan)
            scan->CommandEnded();
        throw;
    }
    record.CommandEnded({});
    if (scan)
        scan->CommandEnded();
}

void TControl_Panel::Finish(QObject *)
{
    Draw2D->hide();
    EndProgramNow();
}

void TControl_Panel::SetFont(QObject *)
{
    if (FontDialog1->Execute())
        Draw2D->Canvas.Font = FontDialog1->Font;
}

QByteArray EntryBytes(const QString &text)
{
    return QByteArray::fromStdString(rotation::EntryBytes(std::u16string_view(
        reinterpret_cast<const char16_t *>(text.utf16()), static_cast<std::size_t>(text.size()))));
}

void CreateProgramWindows()
{
    Application->Initialize();
    Application->CreateForm(Control_Panel);
}

void DestroyProgramWindows()
{
    delete Draw2D;
    Draw2D = nullptr;
    delete Control_Panel;
    Control_Panel = nullptr;
}

void EndProgramNow()
{
    DestroyProgramWindows();
    std::fflush(nullptr);
    // Not exit(): the application object is still alive on main's stack,
    // and static clean-up must not run behind its back.
    std::_Exit(0);
}
