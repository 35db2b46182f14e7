/*
 * Explains one pixel of the drawing in words and two magnified views, and lays colouring or fault
 * marks over what the drawing window shows. Refresh is the centre: clicks, arrow keys, switches
 * and fault steps change the pixel or a setting and then call it, and it rebuilds the texts, the
 * views and, through ShowOnScreen, the image on the screen. The replayed scan, the coloured copy
 * and the marks are costly, so they are made on first need and dropped when the record signals a
 * change. The last part finds the window a place beside the drawing window.
 */
#include "app/explainwindow.h"

#include "app/drawrecord.h"
#include "app/imagecontrol.h"
#include "core/methodexplanation.h"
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
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

using namespace rotation;

namespace {

// The magnified views' cells: 17 x 16 = 272 pixels a view.
constexpr int kCell = 16;
// What the window takes beyond the least where the screen has room: the
// views side by side 620 pixels wide (as before the window fitted itself
// to the screen), and the words some lines more.
constexpr int kSideBySideWidth = 620;
constexpr int kStackedExtraWidth = 40;
constexpr int kExtraHeight = 160;
constexpr int kWordsLeastHeight = 90;
constexpr int kGap = 8; // between the window and the drawing window

// What is shown in place of the picture.
constexpr int kShownByGeneration = 1;
// Values of shownKind_, where 0 stands for the picture itself. ShowOnScreen compares them to see
// whether the image has to be replaced.
constexpr int kShownMarks = 2;

// The legend's swatch: a square of the mark's colour before its words.
QString Swatch(const rotation::TRGB &c)
{
    // Each channel is padded to two hex digits, or a small value would shorten the colour: 255, 5,
    // 0 gives #ff0500, not #ff50.
    return QStringLiteral("<span style=\"background-color:#%1%2%3\">&nbsp;&nbsp;&nbsp;&nbsp;</span>")
        .arg(c.R, 2, 16, QLatin1Char('0'))
        .arg(c.G, 2, 16, QLatin1Char('0'))
        .arg(c.B, 2, 16, QLatin1Char('0'));
}

// One pixel can carry several fault bits; their meanings are joined with commas in the order of
// FaultColours(). No bits give an empty string.
std::string FaultWords(std::uint8_t bits)
{
    std::string words;
    for (const TFaultColour &c : FaultColours())
        if (bits & c.Bit)
            words += std::string(words.empty() ? "" : ", ") + c.Meaning + " (" + c.Name + ")";
    return words;
}

// How often a pixel was written, in words.
QString Times(int writes)
{
    // A count of 254 is told exactly, while 255 is worded as a lower bound.
    switch (writes) {
    case 0:
        return QStringLiteral("never");
    case 1:
        return QStringLiteral("once");
    case 2:
        return QStringLiteral("twice");
    default:
        return writes >= 255 ? QStringLiteral("255 times or more") : QStringLiteral("%1 times").arg(writes);
    }
}

// The faults' totals, in a line.
std::string FaultTotals(const TScanFaults &f)
{
    return "Against the exact rotation: " + std::to_string(f.Missed) + " missed, " + std::to_string(f.Extra) +
           " extra, " + std::to_string(f.WrittenMoreThanOnce) + " written more than once, " +
           std::to_string(f.LostSources) + " sources lost.";
}

} // namespace

// One magnified view, its caption above it.
class TMagnifier : public QWidget {
public:
    explicit TMagnifier(QWidget *parent) : QWidget(parent)
    {
        // One pixel more than the cells take, each way, and the caption's height on top.
        // paintEvent starts the view at the same CaptionHeight(), so the two must change together.
        setFixedSize(kViewSide * kCell + 1, kViewSide * kCell + 1 + CaptionHeight());
    }

    // Keeps the address of the raster, not a copy: it must outlive this view's use of it, until
    // the next Show. A null picture leaves the view blank.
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

// Builds the widgets, nests the layouts so that SetStacked can turn them later, and ties keys,
// switches and the record to Refresh. Nothing is explained or placed until Explain is called.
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
    MarkFaults = new QCheckBox(QString::fromUtf8(kMarkFaults), this);
    MarkFaults->setObjectName(QStringLiteral("MarkFaults"));
    MarkFaults->setFocusPolicy(Qt::NoFocus);
    Legend = new QLabel(this);
    Legend->setObjectName(QStringLiteral("Legend"));
    Legend->setWordWrap(true);
    // Needed for the legend's swatches, which are HTML spans, and its line breaks.
    Legend->setTextFormat(Qt::RichText);
    Legend->hide();
    PreviousFault = new QPushButton(QString::fromUtf8(kPreviousFault), this);
    PreviousFault->setObjectName(QStringLiteral("PreviousFault"));
    NextFault = new QPushButton(QString::fromUtf8(kNextFault), this);
    NextFault->setObjectName(QStringLiteral("NextFault"));
    for (QPushButton *b : {PreviousFault, NextFault}) {
        b->setFocusPolicy(Qt::NoFocus);
        // Nothing is marked yet; Refresh enables them once there is a marked pixel to step to.
        b->setEnabled(false);
    }
    // They take no focus (the arrow keys move the pixel): a key each.
    const std::pair<QAbstractButton *, Qt::Key> keys[] = {
        {MarkFaults, Qt::Key_M}, {NextFault, Qt::Key_N}, {PreviousFault, Qt::Key_P}};
    for (const auto &[button, key] : keys) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        // The key clicks the button, so it takes the same path as the mouse. A shortcut belongs to
        // the window and fires even when its button is hidden, hence the test. The name is
        // captured with an initializer because a structured binding cannot be captured plainly
        // before C++20.
        connect(shortcut, &QShortcut::activated, button, [button = button] {
            if (button->isEnabled() && button->isVisible())
                button->click();
        });
        button->setToolTip(QStringLiteral("Key: %1").arg(QKeySequence(key).toString()));
    }
    FaultLine = new QLabel(this);
    FaultLine->setObjectName(QStringLiteral("FaultLine"));
    FaultLine->setWordWrap(true);
    Words->setMinimumHeight(kWordsLeastHeight);

    // The views side by side and the words below them, or the views one
    // above the other and the words beside them (SetStacked).
    views_ = new QBoxLayout(QBoxLayout::LeftToRight);
    views_->addWidget(target_);
    views_->addSpacing(10);
    views_->addWidget(source_);
    views_->addStretch();
    auto *words = new QVBoxLayout;
    // The stretch gives the words the spare height; the labels and switches below them keep what
    // they need.
    words->addWidget(Words, 1);
    auto *layers = new QHBoxLayout;
    layers->addWidget(ShowNumbers);
    layers->addWidget(ShowBits);
    layers->addStretch();
    words->addLayout(layers);
    words->addWidget(Totals);
    words->addWidget(MarkFaults);
    words->addWidget(Legend);
    auto *steps = new QHBoxLayout;
    steps->addWidget(PreviousFault);
    steps->addWidget(NextFault);
    steps->addStretch();
    words->addLayout(steps);
    words->addWidget(FaultLine);
    // The colouring last, at the window's foot, where it has always been.
    words->addWidget(ByGeneration);
    body_ = new QBoxLayout(QBoxLayout::TopToBottom);
    body_->addLayout(views_);
    body_->addLayout(words, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Heading);
    layout->addLayout(body_, 1);

    const std::pair<int, QPoint> moves[] = {
        {Qt::Key_Left, {-1, 0}}, {Qt::Key_Right, {1, 0}}, {Qt::Key_Up, {0, -1}}, {Qt::Key_Down, {0, 1}}};
    for (const auto &[key, step] : moves) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] { Move(step.x(), step.y()); });
    }
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    // What was derived from the last picture is dropped here, whether the window is visible or
    // not, so a hidden window cannot later explain an old scan. Clearing shownKind_ makes
    // ShowOnScreen build its image again even if the switches have not moved.
    connect(&record_, &TDrawRecord::Changed, this, [this] {
        explained_.reset();
        generationsPainted_ = false;
        marks_.reset();
        marksMade_ = false;
        marked_.clear();
        shownKind_ = 0;
        if (isVisible())
            Refresh();
    });
    connect(NextFault, &QPushButton::clicked, this, [this] { StepFault(1); });
    connect(PreviousFault, &QPushButton::clicked, this, [this] { StepFault(-1); });
    // A hidden window needs no refresh: Explain refreshes when it shows the window and reads the
    // switches then.
    for (QCheckBox *box : {ByGeneration, ShowNumbers, ShowBits, MarkFaults})
        connect(box, &QCheckBox::toggled, this, [this] {
            if (isVisible())
                Refresh();
        });
}

TExplainWindow::~TExplainWindow() = default;

void TExplainWindow::Explain(int x, int y)
{
    pixel_ = TPoint{x, y};
    // Placed once, so that a window the user has moved or resized stays as it was left.
    if (!placed_) {
        const TExplainPlace place = Place();
        SetStacked(place.Stacked);
        SetBounds(place.Outer.x(), place.Outer.y(), place.Outer.width(), place.Outer.height());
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
    // At the picture's edge the pixel stays where it is; it does not wrap to the other side.
    if (x < 0 || y < 0 || x >= surface_.ImageWidth() || y >= surface_.ImageHeight())
        return;
    pixel_ = TPoint{x, y};
    Refresh();
}

// Takes the states in order: a scan stopped after a row, a command still running, nothing drawn
// yet, and last a finished picture. The early returns blank the views, so that no text of an
// earlier picture remains beside the new heading.
void TExplainWindow::Refresh()
{
    const auto blank = [this] {
        target_->Show({}, nullptr);
        source_->Show({}, nullptr);
        Words->clear();
        Totals->clear();
        FaultLine->clear();
        Legend->hide();
        for (QPushButton *b : {PreviousFault, NextFault})
            b->setEnabled(false);
    };
    // Asked before Running(), because a scan held after a row still counts as a running command,
    // and its rows can be explained.
    if (rows_) {
        if (!explained_)
            explained_ = std::make_unique<TExplainedPicture>(*rows_);
    } else if (record_.Running()) {
        // Nothing to explain in a picture that is not finished.
        Heading->setText(QString::fromUtf8(kDrawRunning));
        blank();
        // While a command runs ShowOnScreen comes to kind 0, so the drawing window gets its own
        // picture back.
        ShowOnScreen();
        return;
    }
    if (!rows_ && !record_.Ended()) {
        Heading->setText(QString::fromUtf8(kNothingDrawnYet));
        blank();
        return;
    }
    // The replay is made once a picture; moving the pixel or turning a switch uses it again.
    if (!explained_)
        explained_ = std::make_unique<TExplainedPicture>(surface_, record_.Last());
    TExplainedPicture &e = *explained_;
    Heading->setText(QString::fromStdString(ExplanationHeading(pixel_, e.Facts())));
    // The picture as the drawing window shows it: by generation, marked.
    ShowOnScreen();
    // The magnified views take their colours from the raster on the screen, marks and colouring
    // included. This has to follow ShowOnScreen, which fills shown_ and sets shownKind_.
    const TRaster *shown = shownKind_ != 0 && !rows_ ? &shown_ : &e.Surface().Bitmap;
    // A method other than the program's scan keeps no history: its own
    // numbers say what decided the pixel, where its scan, replayed, makes
    // the picture as it stands.
    // (The marks are of the finished picture: none for a row of the scan.)
    const rotation::TFaultMarks *marks = MarkFaults->isChecked() && !rows_ ? Marks() : nullptr;
    // Only the program's scan reads its own copies: the others have no
    // generations to colour.
    ByGeneration->setEnabled(MethodOf(record_.LastMethod()).HasHistory);
    // For another method Marks() is asked even with the box unticked: a null result means its scan
    // cannot be matched to the picture, and the pixel is then explained like one of the program's
    // scan. With rows the question is skipped.
    const bool byMethod = record_.LastMethod() != TScanMethod::Forward && (rows_ || Marks());
    // Its words hold every number at once, and it has no views: the words
    // take their room.
    for (QWidget *w : {static_cast<QWidget *>(ShowNumbers), static_cast<QWidget *>(ShowBits)})
        w->setEnabled(!byMethod);
    target_->setVisible(!byMethod);
    source_->setVisible(!byMethod);
    if (byMethod) {
        // A copy, so that the angle and the started flag can be set for this heading while the
        // explained picture keeps its own facts. It replaces the heading set above.
        TRunFacts facts = e.Facts();
        facts.ScanStarted = true;
        facts.Degrees = record_.LastAngle().Degrees;
        facts.Radians = record_.LastAngle().Radians;
        Heading->setText(QString::fromStdString(ExplanationHeading(pixel_, facts) + " (--method " +
                                                MethodOf(record_.LastMethod()).Name + ")"));
        std::string words;
        try {
            // The reason and the numbers, as rotation-render --explain
            // prints them.
            if (rows_) {
                words = MethodExplanationLayers(rows_->ExplainMethod(pixel_), false);
            } else {
                // The plan is made from the picture as it was before the scan, since the scan has
                // since changed the surface.
                const TScanPlan plan =
                    PlanFor(surface_, record_.Last().Before, record_.LastMethod(), record_.LastAngle());
                words =
                    MethodExplanationLayers(ExplainMethodPixel(surface_, surface_.Bitmap, plan, pixel_), false);
            }
        } catch (const std::exception &error) {
            // The error's text takes the place of the explanation, because an exception must not
            // pass out through Qt's event handling. The floating-point state is reset before
            // anything more is computed.
            ResetFloatingPointState();
            words = error.what();
        }
        Words->setPlainText(QString::fromStdString(words));
        target_->Show({}, nullptr);
        source_->Show({}, nullptr);
        // Marks() cannot be null here: without rows, byMethod is true only if it gave a result.
        Totals->setText(QString::fromStdString(rows_ ? ScanRowStatus(*rows_) : FaultTotals(Marks()->Counts)));
    } else {
        const TPixelExplanation explanation = e.Explainer().Explain(pixel_);
        // The colouring counts here only while no marks are shown, as in ShowOnScreen, where the
        // marks win over it.
        Words->setPlainText(
            QString::fromStdString(ExplanationLayers(explanation, e.Facts(), ShowNumbers->isChecked(),
                                                     ShowBits->isChecked(), ByGeneration->isChecked() && !marks)));
        const auto [target, source] = ExplanationViews(e.Explainer(), explanation);
        target_->Show(target, shown);
        source_->Show(source, shown);
        Totals->setText(QString::fromStdString(e.Totals()));
    }

    // The marks: their legend with the counts, and where this pixel stands
    // among them.
    Legend->setVisible(MarkFaults->isChecked());
    FaultLine->setVisible(MarkFaults->isChecked());
    // Stepping needs marks and at least one marked pixel; a scan without faults leaves both
    // buttons disabled.
    for (QPushButton *b : {PreviousFault, NextFault})
        b->setEnabled(marks && !marked_.empty());
    if (!MarkFaults->isChecked()) {
        FaultLine->clear();
        return;
    }
    if (!marks) {
        Legend->setText(QStringLiteral("No faults to mark: the picture is not the one the last scan made."));
        FaultLine->clear();
        return;
    }
    // Read by the index of FaultColours(), so the order must be the same there: missed, extra,
    // written more than once. A further colour needs a further count here.
    const long counts[] = {marks->Counts.Missed, marks->Counts.Extra, marks->Counts.WrittenMoreThanOnce};
    QString legend;
    for (std::size_t i = 0; i < FaultColours().size(); ++i) {
        const TFaultColour &c = FaultColours()[i];
        legend += (i ? QStringLiteral("<br>") : QString()) + Swatch(c.Colour) +
                  QStringLiteral(" %1: %2, %3 pixels")
                      .arg(QLatin1String(c.Name))
                      .arg(QLatin1String(c.Meaning))
                      .arg(counts[i]);
    }
    if (ByGeneration->isChecked())
        legend += QStringLiteral("<br>(The copies are not coloured by generation while the faults are marked: "
                                 "their colours would be read as marks.)");
    Legend->setText(legend);
    // Finds the pixel's place by row, then column, the order marked_ must have. If the pixel is
    // marked, this is its own entry: with (3, 1) and (0, 2) marked, pixel (0, 2) is at index 1 and
    // reads "Fault 2 of 2".
    const auto at = std::lower_bound(marked_.begin(), marked_.end(), pixel_,
                                     [](TPoint a, TPoint b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; });
    const std::uint8_t bits = marks->At(pixel_.X, pixel_.Y);
    // What decided it, in the counts' own terms: half the pixel's area.
    const std::size_t i = marks->Exact.Index(pixel_.X, pixel_.Y);
    const QString covered = QString::number(marks->Exact.Values[i], 'f', 2);
    // A method with coverage is told by how much it blended, the others by how often they wrote
    // the pixel, for example "covers 0.62 of it; the scan wrote it once".
    const QString why = MethodOf(record_.LastMethod()).Coverage
                            ? QStringLiteral(" The exact rotation covers %1 of it, the method's blend %2.")
                                  .arg(covered, QString::number(marks->Ink.Values[i], 'f', 2))
                            : QStringLiteral(" The exact rotation covers %1 of it; the scan wrote it %2.")
                                  .arg(covered, Times(marks->Writes[i]));
    if (bits != 0 && at != marked_.end())
        FaultLine->setText(QStringLiteral("Fault %1 of %2: %3.")
                               .arg(at - marked_.begin() + 1)
                               .arg(marked_.size())
                               .arg(QString::fromStdString(FaultWords(bits))) +
                           why);
    else
        FaultLine->setText(QStringLiteral("No fault here; %1 pixels are marked.").arg(marked_.size()) + why);
}

// Returns null where there is nothing to mark. The pointer leads into marks_ and holds until the
// record's next change.
const rotation::TFaultMarks *TExplainWindow::Marks()
{
    if (!marksMade_) {
        // Set before the attempt, so that a picture without marks is not tried again at each
        // refresh.
        marksMade_ = true;
        const TLastDraw &last = record_.Last();
        // Only a scan that ran and did not fail is compared. The namespace is spelled out because
        // the check box MarkFaults, a member, hides the function of that name.
        if (last.HasScan && last.Failure.empty())
            marks_ = rotation::MarkFaults(surface_, last.Before, record_.LastMethod(), record_.LastAngle());
        // Refresh and StepFault search this list by halving, so it must stay sorted by row, then
        // column.
        marked_ = marks_ ? marks_->Marked() : std::vector<TPoint>();
    }
    return marks_ ? &*marks_ : nullptr;
}

void TExplainWindow::StepFault(int direction)
{
    // Asking Marks() first also fills marked_, which is empty until then.
    if (!Marks() || marked_.empty())
        return;
    const auto before = [](TPoint a, TPoint b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; };
    std::vector<TPoint>::const_iterator to;
    if (direction > 0) {
        // The first marked pixel after this one, never this one itself, or the step would stand
        // still on a fault. With (2, 0), (5, 0) and (1, 3) marked, (5, 0) leads to (1, 3), and so
        // does the unmarked (4, 1).
        to = std::upper_bound(marked_.cbegin(), marked_.cend(), pixel_, before);
        if (to == marked_.cend())
            to = marked_.cbegin(); // from the last round to the first
    } else {
        to = std::lower_bound(marked_.cbegin(), marked_.cend(), pixel_, before);
        // The entry before the first one not less than the pixel: from (5, 0) back to (2, 0), and
        // from (2, 0) round to the last, (1, 3). The list is not empty here, so end - 1 is valid.
        to = to == marked_.cbegin() ? marked_.cend() - 1 : to - 1;
    }
    pixel_ = *to;
    Refresh();
}

// The rows stay the caller's and must live until another call replaces them. The same pointer may
// come again after the row has moved, so the explained picture is dropped without comparing. The
// marks stay, being those of the finished picture.
void TExplainWindow::FollowRows(const rotation::TScanRows *rows)
{
    rows_ = rows;
    explained_.reset();
    generationsPainted_ = false;
    shownKind_ = 0;
    if (isVisible())
        Refresh();
}

void TExplainWindow::ShowOnScreen()
{
    // The drawing window shows the row's picture: the colouring and the
    // marks wait for the whole scan.
    if (rows_)
        return;
    // Marks() stands last, so the faults are worked out only when the other conditions hold.
    const bool marked = MarkFaults->isChecked() && explained_ && !record_.Running() && isVisible() && Marks();
    // The generations' orange and blue would be read as marks: the marks go
    // over the picture as it stands.
    const bool byGeneration =
        ByGeneration->isChecked() && !marked && explained_ && !record_.Running() && isVisible();
    // At most one of the two is set, since byGeneration requires that nothing is marked.
    const int kind = (byGeneration ? kShownByGeneration : 0) | (marked ? kShownMarks : 0);
    if (kind == 0) {
        shownKind_ = 0;
        image_.Restore();
        return;
    }
    // A copy of the picture, painted once a picture: the picture itself, and
    // so the next "Draw", keep their bytes.
    if (byGeneration && !generationsPainted_) {
        // Kept apart from shown_, so that switching the marks on and off does not need the
        // colouring painted again.
        generations_ = explained_->Surface().Bitmap;
        PaintGenerations(explained_->History(), generations_);
        generationsPainted_ = true;
    }
    // The kind alone is not enough: the image may have gone back to its own picture in the
    // meantime, and then it has to be given the copy again.
    if (kind == shownKind_ && image_.ShowsInstead())
        return;
    // Written into the member, not a local raster, because the magnified views keep its address
    // after this returns.
    shown_ = byGeneration ? generations_ : explained_->Surface().Bitmap;
    if (marked)
        PaintFaults(*marks_, shown_);
    shownKind_ = kind;
    image_.ShowInstead(rotation::qt::RasterToImage(shown_));
}

// The two layouts turn in opposite directions: views side by side have the words below them,
// stacked views have them at their side.
void TExplainWindow::SetStacked(bool stacked)
{
    stacked_ = stacked;
    views_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    body_->setDirection(stacked ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // The layout is worked out at once, not at the next event, because Sizes reads the least size
    // right after this call.
    layout()->invalidate();
    layout()->activate();
}

// Measures both layouts by really switching to each, then goes back to the one in use; for this
// reason it is not const.
TExplainSizes TExplainWindow::Sizes(const QMargins &frame)
{
    const bool was = stacked_;
    TExplainSizes sizes;
    SetStacked(false);
    sizes.SideBySideLeast = layout()->totalMinimumSize().grownBy(frame);
    // The width is the larger of the preferred one and the least: with a frame of 4 pixels left
    // and right 620 becomes 628, unless the contents need more.
    sizes.SideBySideWanted =
        QSize(std::max(kSideBySideWidth + frame.left() + frame.right(), sizes.SideBySideLeast.width()),
              sizes.SideBySideLeast.height() + kExtraHeight);
    SetStacked(true);
    sizes.StackedLeast = layout()->totalMinimumSize().grownBy(frame);
    sizes.StackedWanted = sizes.StackedLeast + QSize(kStackedExtraWidth, kExtraHeight);
    SetStacked(was);
    return sizes;
}

void TExplainWindow::showEvent(QShowEvent *event)
{
    TForm::showEvent(event);
    // The explained picture may have outlived the hiding, and then its colouring or marks come
    // back with the window.
    ShowOnScreen();
}

void TExplainWindow::hideEvent(QHideEvent *event)
{
    TForm::hideEvent(event);
    // The colouring and the marks are the window's: gone with it. (A row
    // of a scan shown instead is the "Scan" window's.)
    shownKind_ = 0;
    if (!rows_)
        image_.Restore();
}

TExplainPlace TExplainWindow::Place()
{
    const QWidget *drawing = parentWidget();
    // Without a parent this is an empty rectangle, and the frame below is taken as zero.
    const QRect near = drawing ? drawing->frameGeometry() : QRect();
    const QScreen *screen = drawing ? drawing->screen() : QGuiApplication::primaryScreen();
    // This window's frame is not known before it is shown: the drawing
    // window's stands for it, from the same window manager.
    const QMargins frame =
        drawing
            ? QMargins(drawing->geometry().left() - near.left(), drawing->geometry().top() - near.top(),
                       near.right() - drawing->geometry().right(), near.bottom() - drawing->geometry().bottom())
            : QMargins();
    const TExplainSizes sizes = Sizes(frame);
    // Without a screen the room is taken to be just the size wanted, at the origin.
    const QRect room = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), sizes.SideBySideWanted);
    return PlaceExplainWindow(room, near, sizes, kGap);
}

TExplainPlace PlaceExplainWindow(const QRect &room, const QRect &near, const TExplainSizes &sizes, int gap)
{
    enum TSide { Right, Left, Below, Above };
    // The free strips beside the drawing window. QRect's right() and bottom() are the last pixel
    // inside, hence the ones added and taken off: a window over columns 100 to 499 with a gap of 8
    // leaves the right strip from 508 and the left one up to 91. A strip without room gets a width
    // or height too small for the test below.
    const std::pair<TSide, QRect> sides[] = {
        {Right, QRect(QPoint(near.right() + 1 + gap, room.top()), room.bottomRight())},
        {Left, QRect(room.topLeft(), QPoint(near.left() - 1 - gap, room.bottom()))},
        {Below, QRect(QPoint(room.left(), near.bottom() + 1 + gap), room.bottomRight())},
        {Above, QRect(room.topLeft(), QPoint(room.right(), near.top() - 1 - gap))},
    };
    // std::clamp needs low <= high; where the window is larger than the room, high is raised to
    // low and the window starts at the room's edge.
    const auto clampTo = [](int v, int low, int high) { return std::clamp(v, low, std::max(low, high)); };
    // The side counts before the layout: stacked on the right is taken before side by side on the
    // left.
    for (const auto &[side, free] : sides)
        for (const bool stacked : {false, true}) {
            const QSize least = stacked ? sizes.StackedLeast : sizes.SideBySideLeast;
            const QSize wanted = stacked ? sizes.StackedWanted : sizes.SideBySideWanted;
            if (free.width() < least.width() || free.height() < least.height())
                continue;
            // As large as wanted, cut to the strip, never below the least: 620 wanted in a strip
            // of 500 gives 500.
            const QSize size = wanted.boundedTo(free.size()).expandedTo(least);
            QPoint at;
            switch (side) {
            case Right:
                // Level with the drawing window's top, moved up as far as the bottom requires: in
                // a strip of rows 0 to 1079 a window 800 high wanted at 400 goes to 280.
                at = QPoint(free.left(), clampTo(near.top(), free.top(), free.bottom() + 1 - size.height()));
                break;
            case Left:
                // Set against the strip's right edge, so that the gap to the drawing window stays
                // the same however narrow the window is.
                at = QPoint(free.right() + 1 - size.width(),
                            clampTo(near.top(), free.top(), free.bottom() + 1 - size.height()));
                break;
            case Below:
                at = QPoint(clampTo(near.left(), free.left(), free.right() + 1 - size.width()), free.top());
                break;
            case Above:
                at = QPoint(clampTo(near.left(), free.left(), free.right() + 1 - size.width()),
                            free.bottom() + 1 - size.height());
                break;
            }
            return TExplainPlace{stacked, QRect(at, size)};
        }
    // No room beside it: the layout the screen has room for, on the screen,
    // to the right as far as it goes.
    const bool stacked =
        room.width() < sizes.SideBySideLeast.width() || room.height() < sizes.SideBySideLeast.height();
    // Here the screen is the limit and the size may fall below the least.
    const QSize size = (stacked ? sizes.StackedWanted : sizes.SideBySideWanted).boundedTo(room.size());
    // Pushed back from the right until it is on the screen, so it may cover part of the drawing
    // window.
    const QPoint at(clampTo(near.right() + 1 + gap, room.left(), room.right() + 1 - size.width()),
                    clampTo(near.top(), room.top(), room.bottom() + 1 - size.height()));
    return TExplainPlace{stacked, QRect(at, size)};
}
