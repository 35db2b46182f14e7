#include "app/scanwindow.h"

#include "app/application.h"
#include "app/drawrecord.h"
#include "app/graph2d_2005.h"
#include "app/imagecontrol.h"
#include "app/windowframe.h"
#include "core/command.h"
#include "core/methodexplanation.h"
#include "qtsurface/rasterimage.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Rows a PageUp or PageDown moves.
constexpr int kPageRows = 10;
// Between the drawing window's frame and this one's.
constexpr int kGap = 8;

const char kKeys[] =
    "Keys: Space pauses or resumes, \u2190 \u2192 a row back or on, PgUp PgDn ten rows, Home End the "
    "first and the last, Esc stops.";

} // namespace

TScanWindow::TScanWindow(TDraw2D &drawing) : QWidget(&drawing, Qt::Tool), drawing_(drawing)
{
    setObjectName(QStringLiteral("ScanWindow"));
    setWindowTitle(QStringLiteral("Scan"));
    placement_ = new TWindowPlacement(this, [this](const QMargins &frame) { return Below(frame); });
    PauseButton = new QPushButton(QStringLiteral("Pause"), this);
    PauseButton->setObjectName(QStringLiteral("PauseButton"));
    BackButton = new QPushButton(QStringLiteral("\u25c0 Row back"), this);
    BackButton->setObjectName(QStringLiteral("BackButton"));
    OnButton = new QPushButton(QStringLiteral("Row on \u25b6"), this);
    OnButton->setObjectName(QStringLiteral("OnButton"));
    StopButton = new QPushButton(QStringLiteral("Stop"), this);
    StopButton->setObjectName(QStringLiteral("StopButton"));
    Slider = new QSlider(Qt::Horizontal, this);
    Slider->setObjectName(QStringLiteral("Slider"));
    Slider->setAccessibleName(QStringLiteral("Row"));
    Slider->setPageStep(kPageRows);
    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("Status"));
    auto *keys = new QLabel(QString::fromUtf8(kKeys), this);
    keys->setWordWrap(true);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {PauseButton, BackButton, OnButton, StopButton})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Slider);
    layout->addWidget(Status);
    layout->addWidget(keys);

    connect(PauseButton, &QPushButton::clicked, this, &TScanWindow::TogglePause);
    connect(BackButton, &QPushButton::clicked, this, &TScanWindow::StepBack);
    connect(OnButton, &QPushButton::clicked, this, &TScanWindow::StepOn);
    connect(StopButton, &QPushButton::clicked, this, &TScanWindow::Stop);
    connect(Slider, &QSlider::valueChanged, this, [this](int value) {
        if (value != shown_)
            ShowRow(value);
    });
    const auto key = [this](QKeySequence sequence, auto handler) {
        auto *shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, handler);
    };
    key(Qt::Key_Space, [this] { TogglePause(); });
    key(Qt::Key_Left, [this] { StepBack(); });
    key(Qt::Key_Right, [this] { StepOn(); });
    key(Qt::Key_PageUp, [this] { ShowRow(shown_ - kPageRows); });
    key(Qt::Key_PageDown, [this] { ShowRow(shown_ + kPageRows); });
    key(Qt::Key_Home, [this] { ShowRow(0); });
    key(Qt::Key_End, [this] { ShowRow(RowsDone()); });
    key(Qt::Key_Escape, [this] { Stop(); });
    Update();
}

TScanWindow::~TScanWindow() = default;

void TScanWindow::Place()
{
    adjustSize();
    if (!placed_) {
        placed_ = true;
        placement_->Place();
        drawing_.installEventFilter(this);
    }
    show();
}

bool TScanWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Once the move is done (the frame known with it), and only while this
    // window stands where it was put.
    if (watched == &drawing_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        !followQueued_) {
        followQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                followQueued_ = false;
                if (geometry().topLeft() == placedAt_)
                    placement_->Place();
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

QRect TScanWindow::Below(const QMargins &frame)
{
    // The drawing window's frame as the window manager tells it (Qt's own
    // frame geometry is its client area until Qt has heard of the frame).
    const QMargins drawingFrame =
        FrameToldByExtents(&drawing_) ? ToldFrame(&drawing_).value_or(QMargins()) : ShownFrame(&drawing_);
    const QRect near = drawing_.geometry().marginsAdded(drawingFrame);
    const QScreen *screen = drawing_.screen();
    const QSize outer = size().grownBy(frame);
    const QRect room = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), outer);
    // Below the drawing window: the explain window takes its right.
    QPoint at(near.left(), near.bottom() + 1 + kGap);
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width())));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height())));
    placedAt_ = at + QPoint(frame.left(), frame.top());
    return QRect(at, outer);
}

int TScanWindow::RowsDone() const
{
    return live_ >= 0 ? live_ : done_;
}

void TScanWindow::ScanStarting(const rotation::TMatrix3 &M)
{
    // The method's plan built again from the picture as the scan finds it,
    // with the angle as the command read it (the matrix as the scan has it).
    const TDrawRecord &record = drawing_.DrawRecord();
    const rotation::TDrawingSurface &atScan = drawing_;
    rotation::TScanPlan plan = rotation::PlanFor(atScan, atScan.Bitmap, record.LastMethod(), record.LastAngle());
    plan.Matrix = M;
    rows_ =
        std::make_unique<rotation::TScanRows>(atScan, std::move(plan), drawing_.DrawRecord().Last().FromPicture);
    live_ = 0;
    shown_ = 0;
    stop_ = false;
    droppedClicks_ = droppedKeys_ = 0;
    failedBefore_ = false;
    scanned_ = true;
    release_ = false;
    Update();
    emit RowChanged();
}

void TScanWindow::RowShown(int row)
{
    if (live_ < 0)
        return;
    live_ = row + 1;
    shown_ = live_;
    if (stop_)
        throw TScanStopped{};
    // One row on, then paused again.
    release_ = false;
    // Once the program is asked to end, the rest of the scan runs unheld.
    if (!paused_ || (Application && Application->Terminated())) {
        Update();
        return;
    }
    rows_->GoTo(shown_);
    Update();
    emit RowChanged();
    drawing_.Pacer().Hold([this] { return !paused_ || stop_ || release_; });
    // The scan goes on from the row it stopped at: its own picture again.
    drawing_.Image1->Restore();
    shown_ = live_;
    if (stop_)
        throw TScanStopped{};
    Update();
    emit RowChanged();
}

void TScanWindow::Dropped(std::size_t clicks, std::size_t keys)
{
    droppedClicks_ = clicks;
    droppedKeys_ = keys;
}

void TScanWindow::CommandEnded()
{
    const bool scanned = scanned_;
    scanned_ = false;
    if (!scanned) {
        // A "Draw" that failed before its scan: the picture is no longer
        // that of the last scan, and no row of it can be shown.
        rows_.reset();
        live_ = -1;
        done_ = shown_ = 0;
        paused_ = false;
        failedBefore_ = true;
        drawing_.Image1->Restore();
        Update();
        emit RowChanged();
        return;
    }
    // Stopped after its row, or on to its end; a scan that failed stops in
    // its row, as the replay does.
    done_ = rows_->GoTo(stop_ ? live_ : rows_->RowCount());
    shown_ = done_;
    live_ = -1;
    paused_ = false;
    release_ = false;
    stop_ = false;
    Update();
    emit RowChanged();
}

void TScanWindow::TogglePause()
{
    if (live_ < 0)
        return;
    paused_ = !paused_;
    Update();
}

void TScanWindow::StepOn()
{
    if (live_ >= 0 && paused_ && shown_ >= live_) {
        release_ = true; // the scan itself does the next row
        return;
    }
    ShowRow(shown_ + 1);
}

void TScanWindow::ShowRow(int rows)
{
    if (!rows_)
        return;
    // While a scan runs unpaused, the picture is the scan's own.
    if (live_ >= 0 && !paused_)
        return;
    rows = std::clamp(rows, 0, RowsDone());
    if (rows == shown_ && rows_->Row() == rows)
        return;
    shown_ = rows_->GoTo(rows);
    if (shown_ == RowsDone())
        drawing_.Image1->Restore();
    else
        drawing_.Image1->ShowInstead(rotation::qt::RasterToImage(rows_->Picture()));
    Update();
    emit RowChanged();
}

void TScanWindow::Stop()
{
    if (live_ < 0)
        return;
    stop_ = true;
}

void TScanWindow::Update()
{
    const bool any = rows_ != nullptr;
    const bool steps = any && (live_ < 0 || paused_);
    PauseButton->setText(paused_ ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    PauseButton->setEnabled(live_ >= 0);
    StopButton->setEnabled(live_ >= 0);
    BackButton->setEnabled(steps && shown_ > 0);
    OnButton->setEnabled(steps && (shown_ < RowsDone() || (live_ >= 0 && live_ < rows_->RowCount())));
    Slider->setEnabled(steps);
    {
        const QSignalBlocker quiet(Slider);
        Slider->setRange(0, any ? rows_->RowCount() : 0);
        Slider->setValue(shown_);
    }
    if (!any) {
        Status->setText(failedBefore_
                            ? QStringLiteral("The last \u201cDraw\u201d ended before its scan: no rows to go over")
                            : QStringLiteral("No \u201cDraw\u201d yet"));
        return;
    }
    if (!steps) {
        Status->setText(QStringLiteral("row %1 of %2: scanning").arg(shown_).arg(rows_->RowCount()));
        return;
    }
    QString text = QString::fromStdString(rotation::ScanRowStatus(*rows_));
    if (live_ >= 0)
        text += QStringLiteral(" (paused)");
    else if (done_ < rows_->RowCount())
        text += rows_->Failed() ? QStringLiteral(" (the scan failed here)")
                                : QStringLiteral(" (%1)").arg(StoppedWords(done_, droppedClicks_, droppedKeys_));
    Status->setText(text);
}

QString StoppedWords(int row, std::size_t clicks, std::size_t keys)
{
    const auto count = [](std::size_t n, const char *one, const char *many) {
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    QStringList what;
    if (clicks > 0)
        what << count(clicks, "click", "clicks");
    if (keys > 0)
        what << count(keys, "key press", "key presses");
    const QString stopped = QStringLiteral("stopped after row %1: ").arg(row);
    if (what.isEmpty())
        return stopped + QStringLiteral("nothing was held behind it");
    return stopped + what.join(QStringLiteral(" and ")) +
           (clicks + keys == 1 ? QStringLiteral(" held behind it was dropped")
                               : QStringLiteral(" held behind it were dropped"));
}
