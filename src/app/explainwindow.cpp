#include "app/explainwindow.h"

#include "app/drawrecord.h"
#include "app/imagecontrol.h"
#include "core/scanhistory.h"
#include "qtsurface/explainview.h"
#include "qtsurface/rasterimage.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

using namespace rotation;

namespace {

// The magnified views' cells: 17 x 16 = 272 pixels a view.
constexpr int kCell = 16;
// The window: the two views side by side, and room for the words.
constexpr QSize kWindowSize(620, 800);
constexpr int kGap = 8; // between the window and the drawing window

} // namespace

// One magnified view, its caption above it.
class TMagnifier : public QWidget {
public:
    explicit TMagnifier(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(kViewSide * kCell + 1, kViewSide * kCell + 1 + CaptionHeight());
    }

    void Show(const TMagnifiedView &view, const TRaster *picture)
    {
        view_ = view;
        picture_ = picture;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        if (!picture_ || view_.Caption.empty())
            return;
        painter.drawText(QRect(0, 0, width(), CaptionHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(qt::Caption(view_), Qt::ElideRight, width()));
        qt::PaintMagnifiedView(painter, QPoint(0, CaptionHeight()), kCell, *picture_, view_);
    }

private:
    int CaptionHeight() const { return fontMetrics().height() + 4; }

    TMagnifiedView view_;
    const TRaster *picture_ = nullptr;
};

TExplainWindow::TExplainWindow(const TDrawingSurface &surface, TImage &image, const TDrawRecord &record,
                               QWidget *parent)
    : TForm(parent), surface_(surface), image_(image), record_(record)
{
    setWindowFlag(Qt::Tool);
    setObjectName(QStringLiteral("Explain"));
    setWindowTitle(QString::fromUtf8(kExplainTitle));

    Heading = new QLabel(this);
    Heading->setObjectName(QStringLiteral("Heading"));
    QFont bold = Heading->font();
    bold.setBold(true);
    Heading->setFont(bold);
    Heading->setWordWrap(true);
    target_ = new TMagnifier(this);
    target_->setObjectName(QStringLiteral("TargetView"));
    source_ = new TMagnifier(this);
    source_->setObjectName(QStringLiteral("SourceView"));
    Words = new QPlainTextEdit(this);
    Words->setObjectName(QStringLiteral("Words"));
    Words->setReadOnly(true);
    // The arrow keys move the pixel, not a cursor in the words.
    Words->setFocusPolicy(Qt::NoFocus);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(11);
    Words->setFont(fixed);
    Words->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Totals = new QLabel(this);
    Totals->setObjectName(QStringLiteral("Totals"));
    Totals->setWordWrap(true);
    ByGeneration = new QCheckBox(QString::fromUtf8(kColourByGeneration), this);
    ByGeneration->setObjectName(QStringLiteral("ByGeneration"));
    ShowNumbers = new QCheckBox(QString::fromUtf8(kShowNumbers), this);
    ShowNumbers->setObjectName(QStringLiteral("ShowNumbers"));
    ShowBits = new QCheckBox(QString::fromUtf8(kShowBits), this);
    ShowBits->setObjectName(QStringLiteral("ShowBits"));
    // The switches take no focus: the arrow keys move the pixel.
    for (QCheckBox *box : {ShowNumbers, ShowBits})
        box->setFocusPolicy(Qt::NoFocus);

    auto *views = new QHBoxLayout;
    views->addWidget(target_);
    views->addSpacing(10);
    views->addWidget(source_);
    views->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Heading);
    layout->addLayout(views);
    layout->addWidget(Words, 1);
    auto *layers = new QHBoxLayout;
    layers->addWidget(ShowNumbers);
    layers->addWidget(ShowBits);
    layers->addStretch();
    layout->addLayout(layers);
    layout->addWidget(Totals);
    layout->addWidget(ByGeneration);

    const std::pair<int, QPoint> moves[] = {
        {Qt::Key_Left, {-1, 0}}, {Qt::Key_Right, {1, 0}}, {Qt::Key_Up, {0, -1}}, {Qt::Key_Down, {0, 1}}};
    for (const auto &[key, step] : moves) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] { Move(step.x(), step.y()); });
    }
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    connect(&record_, &TDrawRecord::Changed, this, [this] {
        explained_.reset();
        generationsPainted_ = false;
        if (isVisible())
            Refresh();
    });
    for (QCheckBox *box : {ByGeneration, ShowNumbers, ShowBits})
        connect(box, &QCheckBox::toggled, this, [this] {
            if (isVisible())
                Refresh();
        });
}

TExplainWindow::~TExplainWindow() = default;

void TExplainWindow::Explain(int x, int y)
{
    pixel_ = TPoint{x, y};
    if (!placed_) {
        const QRect outer = Beside(kWindowSize);
        SetBounds(outer.x(), outer.y(), outer.width(), outer.height());
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
    Refresh();
}

void TExplainWindow::Move(int dx, int dy)
{
    const int x = pixel_.X + dx;
    const int y = pixel_.Y + dy;
    if (x < 0 || y < 0 || x >= surface_.ImageWidth() || y >= surface_.ImageHeight())
        return;
    pixel_ = TPoint{x, y};
    Refresh();
}

void TExplainWindow::Refresh()
{
    const auto blank = [this] {
        target_->Show({}, nullptr);
        source_->Show({}, nullptr);
        Words->clear();
        Totals->clear();
    };
    if (record_.Running()) {
        // Nothing to explain in a picture that is not finished.
        Heading->setText(QString::fromUtf8(kDrawRunning));
        blank();
        return;
    }
    if (!record_.Ended()) {
        Heading->setText(QString::fromUtf8(kNothingDrawnYet));
        blank();
        return;
    }
    if (!explained_)
        explained_ = std::make_unique<TExplainedPicture>(surface_, record_.Last());
    TExplainedPicture &e = *explained_;
    const TPixelExplanation explanation = e.Explainer().Explain(pixel_);
    Heading->setText(QString::fromStdString(ExplanationHeading(pixel_, e.Facts())));
    Words->setPlainText(QString::fromStdString(ExplanationLayers(
        explanation, e.Facts(), ShowNumbers->isChecked(), ShowBits->isChecked(), ByGeneration->isChecked())));
    const auto [target, source] = ExplanationViews(e.Explainer(), explanation);
    // The views show the picture as the drawing window does: by generation
    // when the box is ticked.
    ShowGenerations();
    const TRaster *shown = image_.ShowsInstead() ? &generations_ : &e.Surface().Bitmap;
    target_->Show(target, shown);
    source_->Show(source, shown);
    Totals->setText(QString::fromStdString(e.Totals()));
}

void TExplainWindow::ShowGenerations()
{
    if (!ByGeneration->isChecked() || !explained_ || record_.Running() || !isVisible()) {
        image_.Restore();
        return;
    }
    // A copy of the picture, painted once a picture: the picture itself, and
    // so the next "Draw", keep their bytes.
    if (!generationsPainted_) {
        generations_ = explained_->Surface().Bitmap;
        PaintGenerations(explained_->History(), generations_);
        generationsPainted_ = true;
    }
    if (!image_.ShowsInstead())
        image_.ShowInstead(rotation::qt::RasterToImage(generations_));
}

void TExplainWindow::showEvent(QShowEvent *event)
{
    TForm::showEvent(event);
    ShowGenerations();
}

void TExplainWindow::hideEvent(QHideEvent *event)
{
    TForm::hideEvent(event);
    // The colouring is the window's: gone with it.
    image_.Restore();
}

QRect TExplainWindow::Beside(const QSize &size) const
{
    const QWidget *drawing = parentWidget();
    const QRect near = drawing ? drawing->frameGeometry() : QRect();
    const QScreen *screen = drawing ? drawing->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size);
    const int top = std::clamp(near.top(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height()));
    const QRect candidates[] = {
        QRect(QPoint(near.right() + 1 + kGap, top), size),                  // to the right
        QRect(QPoint(near.left() - kGap - size.width(), top), size),        // to the left
        QRect(QPoint(near.left(), near.bottom() + 1 + kGap), size),         // below
        QRect(QPoint(near.left(), near.top() - kGap - size.height()), size) // above
    };
    for (const QRect &c : candidates)
        if (room.contains(c))
            return c;
    // No room beside it: on the screen, to the right as far as it goes.
    QRect c = candidates[0];
    c.moveLeft(std::clamp(c.left(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    return c;
}
