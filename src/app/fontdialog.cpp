/*
 * Lets the user edit a font description through a modal dialog and hands it back only when
 * confirmed. Execute drives it: the controls are built on the first call, LoadFrom sets them from
 * Font, and after acceptance they are read into a copy that replaces Font. While the dialog is
 * open, changes of face, style, size, effects and colour lead to UpdateSample, and a new face also
 * refills the script list. LoadFrom notes the face, script and colour it ended up showing, so that
 * Execute can tell which of them the user changed.
 */
#include "app/fontdialog.h"

#include "app/fontsample.h"
#include "app/windowframe.h"
#include "core/fontsize.h"
#include "qtsurface/fontmapping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

using rotation::TColor;

namespace {

// The values are the row numbers of StyleBox, so they must follow the order in which BuildControls
// adds its texts. Both bold styles come last, which lets "index >= Bold" find them.
enum Style { Regular, Italic, Bold, BoldItalic };
constexpr int kNormalWeight = 400;
constexpr int kBoldWeight = 700;

// Loading, sampling and reading back all convert between points and heights with this figure; 96
// stands in when there is no screen.
int ScreenDpi()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

// A one-pixel outline of drawRect covers one pixel more than its width and height, so 15 by 11
// frames the whole 16 by 12 pixmap. The painter is a temporary and has ended before the pixmap is
// made into an icon.
QIcon Swatch(TColor c)
{
    QPixmap pix(16, 12);
    pix.fill(rotation::qt::ToQColor(c));
    QPainter(&pix).drawRect(0, 0, 15, 11);
    return QIcon(pix);
}

// The sixteen classic colours, in the order the chooser lists them.
const QList<QPair<QString, TColor>> &BasicColors()
{
    // Built on the first call and kept, so the returned reference stays valid. LoadFrom relies on
    // these colours filling the first rows of ColorBox, and on their number to find an extra row
    // after them.
    static const QList<QPair<QString, TColor>> colours = {
        {QStringLiteral("Black"), rotation::RGBToColor(0, 0, 0)},
        {QStringLiteral("Maroon"), rotation::RGBToColor(128, 0, 0)},
        {QStringLiteral("Green"), rotation::RGBToColor(0, 128, 0)},
        {QStringLiteral("Olive"), rotation::RGBToColor(128, 128, 0)},
        {QStringLiteral("Navy"), rotation::RGBToColor(0, 0, 128)},
        {QStringLiteral("Purple"), rotation::RGBToColor(128, 0, 128)},
        {QStringLiteral("Teal"), rotation::RGBToColor(0, 128, 128)},
        {QStringLiteral("Gray"), rotation::RGBToColor(128, 128, 128)},
        {QStringLiteral("Silver"), rotation::RGBToColor(192, 192, 192)},
        {QStringLiteral("Red"), rotation::RGBToColor(255, 0, 0)},
        {QStringLiteral("Lime"), rotation::RGBToColor(0, 255, 0)},
        {QStringLiteral("Yellow"), rotation::RGBToColor(255, 255, 0)},
        {QStringLiteral("Blue"), rotation::RGBToColor(0, 0, 255)},
        {QStringLiteral("Fuchsia"), rotation::RGBToColor(255, 0, 255)},
        {QStringLiteral("Aqua"), rotation::RGBToColor(0, 255, 255)},
        {QStringLiteral("White"), rotation::RGBToColor(255, 255, 255)},
    };
    return colours;
}

} // namespace

// Sets only the starting Font and the placement rule; no control exists until Execute calls
// BuildControls.
TFontDialog::TFontDialog(QWidget *parent)
    : QDialog(parent),
      placement_(new TWindowPlacement(this, [this](const QMargins &frame) { return OverOwner(frame); }))
{
    setObjectName(QStringLiteral("FontDialog1"));
    setWindowTitle(QStringLiteral("Font"));
    setModal(true);

    // The dialog's stored font.
    Font.Name = "MS Sans Serif";
    Font.Height = -11;
    Font.Charset = rotation::kDefaultCharset;
    Font.Color = rotation::clWindowText;
}

// Must run once only, before LoadFrom: Execute takes a null FaceBox as the sign that it has not
// run yet.
void TFontDialog::BuildControls()
{
    // Built when first shown, not with the control panel: the list of every
    // family and the button box's themed icons cost a sixth of the
    // program's start, for a chooser that many runs never open.
    FaceBox = new QComboBox(this);
    FaceBox->setObjectName(QStringLiteral("FaceBox"));
    FaceBox->addItems(QFontDatabase::families());
    StyleBox = new QComboBox(this);
    StyleBox->setObjectName(QStringLiteral("StyleBox"));
    StyleBox->addItems({tr("Regular"), tr("Italic"), tr("Bold"), tr("Bold Italic")});
    SizeBox = new QComboBox(this);
    SizeBox->setObjectName(QStringLiteral("SizeBox"));
    SizeBox->setEditable(true);
    // A typed size is used but does not become a new row of the list.
    SizeBox->setInsertPolicy(QComboBox::NoInsert);
    // The line edit exists only once the box is editable, so this has to follow setEditable. The
    // validator still lets the text be empty while the user types, which ChosenPoints has to cope
    // with.
    SizeBox->lineEdit()->setValidator(
        new QIntValidator(rotation::kSmallestPoints, rotation::kLargestPoints, SizeBox));
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        SizeBox->addItem(QString::number(s));

    StrikeOutBox = new QCheckBox(tr("Stri&keout"), this);
    StrikeOutBox->setObjectName(QStringLiteral("StrikeOutBox"));
    UnderlineBox = new QCheckBox(tr("&Underline"), this);
    UnderlineBox->setObjectName(QStringLiteral("UnderlineBox"));
    ColorBox = new QComboBox(this);
    ColorBox->setObjectName(QStringLiteral("ColorBox"));
    // The colour travels as uint row data; LoadFrom searches with the same type, and the readers
    // take it back with toUInt.
    for (const auto &c : BasicColors())
        ColorBox->addItem(Swatch(c.second), c.first, QVariant::fromValue<uint>(c.second));
    ScriptBox = new QComboBox(this);
    ScriptBox->setObjectName(QStringLiteral("ScriptBox"));

    Sample = new TFontSample(this);
    Sample->setObjectName(QStringLiteral("Sample"));
    Sample->setMinimumSize(180, 60);

    auto *form = new QFormLayout;
    form->addRow(tr("&Font:"), FaceBox);
    form->addRow(tr("Font st&yle:"), StyleBox);
    form->addRow(tr("&Size:"), SizeBox);
    auto *effects = new QGroupBox(tr("Effects"), this);
    auto *effectsLayout = new QFormLayout(effects);
    effectsLayout->addRow(StrikeOutBox);
    effectsLayout->addRow(UnderlineBox);
    effectsLayout->addRow(tr("&Color:"), ColorBox);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    auto *samples = new QFormLayout;
    samples->addRow(Sample);
    samples->addRow(tr("Sc&ript:"), ScriptBox);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(effects);
    layout->addLayout(samples);
    layout->addWidget(buttons);

    // Connected after everything is made and filled: the first row added to a box already emits
    // currentTextChanged, and UpdateSample uses nearly all the controls, the sample included.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FaceBox, &QComboBox::currentTextChanged, this, [this] {
        // The script chosen stays, where the new face has it.
        const rotation::TCharset script = ChosenScript();
        // The default charset is listed even if the new face has no entry for it. Any other script
        // the face lacks gives way to the first one listed.
        FillScripts(script, script == rotation::kDefaultCharset);
        // FaceBox is not among the boxes connected below, and FillScripts blocks the script box's
        // signals, so the sample has to be renewed here.
        UpdateSample();
    });
    for (QComboBox *box : {StyleBox, SizeBox, ColorBox, ScriptBox})
        connect(box, &QComboBox::currentTextChanged, this, &TFontDialog::UpdateSample);
    for (QCheckBox *box : {StrikeOutBox, UnderlineBox})
        connect(box, &QCheckBox::toggled, this, &TFontDialog::UpdateSample);
}

// The scripts the face has. `keep` is chosen where it is listed, or where
// `listAlways` lists it anyway; else the face's first script.
void TFontDialog::FillScripts(rotation::TCharset keep, bool listAlways)
{
    // Clearing and refilling would otherwise emit a change, and redraw the sample, for states that
    // exist only halfway through.
    const QSignalBlocker block(ScriptBox);
    ScriptBox->clear();
    QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(FaceBox->currentText());
    // A face with no known writing systems is treated as Latin, so that the list does not come out
    // empty for that reason.
    if (systems.isEmpty())
        systems = {QFontDatabase::Latin};
    for (const rotation::qt::TListedCharset &c : rotation::qt::ListedCharsets())
        if (systems.contains(c.System) || (listAlways && c.Charset == keep))
            ScriptBox->addItem(QString::fromLatin1(c.Name), QVariant::fromValue(c.Charset));
    int chosen = ScriptBox->findData(QVariant::fromValue(keep));
    // Reached when the charset to keep is not among the listed ones at all; it gets a row of its
    // own at the top. Without listAlways the -1 stays and becomes row 0 below.
    if (chosen < 0 && listAlways) {
        ScriptBox->insertItem(0, rotation::qt::CharsetName(keep), QVariant::fromValue(keep));
        chosen = 0;
    }
    ScriptBox->setCurrentIndex(std::max(chosen, 0));
}

rotation::TCharset TFontDialog::ChosenScript() const
{
    return ScriptBox->currentData().value<rotation::TCharset>();
}

// Sets every control from the font, whatever an earlier, perhaps cancelled, run left in them. The
// face goes before the scripts, because FillScripts reads the face from FaceBox.
void TFontDialog::LoadFrom(const rotation::TFontDesc &font)
{
    const QString face = QString::fromStdString(font.Name);
    // A face that is not installed gets a row too, so confirming the dialog unchanged keeps its
    // name.
    if (FaceBox->findText(face) < 0)
        FaceBox->insertItem(0, face);
    FaceBox->setCurrentIndex(FaceBox->findText(face));
    StyleBox->setCurrentIndex(font.Bold ? (font.Italic ? BoldItalic : Bold) : (font.Italic ? Italic : Regular));
    const int dpi = ScreenDpi();
    // Only a negative height converts directly to points; for zero or a positive one the em size
    // has to come from the resolved font.
    const int points = font.Height < 0 ? rotation::HeightToPoints(font.Height, dpi)
                                       : rotation::EmToPoints(rotation::qt::ResolveFont(font).Em, dpi);
    // Set as text, not as a row, so a size missing from the list, such as 13, can be shown.
    SizeBox->setEditText(QString::number(points));
    StrikeOutBox->setChecked(font.StrikeOut);
    UnderlineBox->setChecked(font.Underline);

    // A colour that is none of the sixteen (the window-text colour at
    // first) is listed by itself at the end, and selected.
    while (ColorBox->count() > BasicColors().size())
        ColorBox->removeItem(ColorBox->count() - 1);
    int colour = ColorBox->findData(QVariant::fromValue<uint>(font.Color));
    if (colour < 0) {
        ColorBox->addItem(Swatch(font.Color),
                          font.Color == rotation::clWindowText ? tr("Window Text") : tr("Custom"),
                          QVariant::fromValue<uint>(font.Color));
        colour = ColorBox->count() - 1;
    }
    ColorBox->setCurrentIndex(colour);
    FillScripts(font.Charset, true);

    // Taken from the controls after they are filled, not from the font, so that Execute compares
    // like with like.
    startFace_ = FaceBox->currentText();
    startScript_ = ChosenScript();
    startColor_ = ColorBox->currentIndex();
    UpdateSample();
}

// Text that is no number, or is not positive, counts as 8 points; an empty size box therefore
// gives 8.
int TFontDialog::ChosenPoints() const
{
    bool ok = false;
    const int points = SizeBox->currentText().toInt(&ok);
    return ok && points > 0 ? points : 8;
}

// Builds a description from the controls alone and leaves Font untouched. The chosen script is not
// passed on, so it does not affect the sample.
void TFontDialog::UpdateSample()
{
    rotation::TFontDesc f;
    f.Name = FaceBox->currentText().toStdString();
    f.Height = rotation::PointsToHeight(ChosenPoints(), ScreenDpi());
    f.Bold = StyleBox->currentIndex() >= Bold;
    f.Italic = StyleBox->currentIndex() == Italic || StyleBox->currentIndex() == BoldItalic;
    f.Underline = UnderlineBox->isChecked();
    f.StrikeOut = StrikeOutBox->isChecked();
    QFont shown = rotation::qt::ResolveFont(f).Font;
    // The description's height is negative, so its negation is the pixel size; the lower limit of
    // 1 is there because QFont accepts only sizes above zero.
    shown.setPixelSize(std::max(1, -f.Height));
    Sample->SetSample(shown, rotation::qt::ToQColor(ColorBox->currentData().toUInt()));
}

// Returns true only after the user accepts. Cancelling leaves Font as it was, since the controls
// are read only after that test.
bool TFontDialog::Execute()
{
    if (!FaceBox)
        BuildControls();
    LoadFrom(Font);
    // the size the layout asks for, before the dialog is shown
    adjustSize();
    // Has to follow adjustSize, because OverOwner centres the dialog by its current size().
    placement_->Place();
    if (exec() != QDialog::Accepted)
        return false;

    // Starting from a copy keeps whatever fields of the font the dialog does not set.
    rotation::TFontDesc chosen = Font;
    chosen.Name = FaceBox->currentText().toStdString();
    // Always recomputed from whole points, so a height between two sizes can change on acceptance
    // even if the user left it alone: 14 pixels at 96 dpi would be 10.5 points.
    chosen.Height = rotation::PointsToHeight(ChosenPoints(), ScreenDpi());
    const int weight = StyleBox->currentIndex() >= Bold ? kBoldWeight : kNormalWeight;
    chosen.Bold = weight > kNormalWeight;
    chosen.Italic = StyleBox->currentIndex() == Italic || StyleBox->currentIndex() == BoldItalic;
    chosen.Underline = UnderlineBox->isChecked();
    chosen.StrikeOut = StrikeOutBox->isChecked();
    // The stored charset is replaced only if the face or the script differs from what LoadFrom
    // showed; the colour below follows the same rule by its row.
    if (FaceBox->currentText() != startFace_ || ChosenScript() != startScript_)
        chosen.Charset = ChosenScript();
    if (ColorBox->currentIndex() != startColor_)
        chosen.Color = ColorBox->currentData().toUInt();
    Font = chosen;
    return true;
}

// size() leaves out the window frame while frameGeometry() includes it, so the frame's margins are
// added before centring. With no visible owner the dialog is centred on the screen's available
// area.
QRect TFontDialog::OverOwner(const QMargins &frame) const
{
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    const QRect over = owner && owner->isVisible() ? owner->frameGeometry() : available;
    return CentredOver(over, size().grownBy(frame), available);
}

// Centres first, then shifts without resizing. A 300 by 200 window over an owner of 200 by 100 at
// (0, 0) starts at (-50, -50) and is moved to (0, 0) if the area begins there.
QRect CentredOver(const QRect &owner, const QSize &size, const QRect &available)
{
    QRect r(QPoint(0, 0), size);
    r.moveCenter(owner.center());
    // right and bottom first: where the window is larger than the area, its
    // top-left corner (title, system menu) stays on the screen
    if (r.right() > available.right())
        r.moveRight(available.right());
    if (r.bottom() > available.bottom())
        r.moveBottom(available.bottom());
    if (r.left() < available.left())
        r.moveLeft(available.left());
    if (r.top() < available.top())
        r.moveTop(available.top());
    return r;
}
