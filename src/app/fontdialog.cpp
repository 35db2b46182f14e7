#include "fontdialog.h"

#include "fontmapping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

using rotation::TColor;

namespace {

enum Style { Regular, Italic, Bold, BoldItalic };
constexpr int kNormalWeight = 400;
constexpr int kBoldWeight = 700;
constexpr int kLargestPoints = 1638;

int ScreenDpi()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

QIcon Swatch(TColor c)
{
    QPixmap pix(16, 12);
    pix.fill(rotation::qt::ToQColor(c));
    QPainter(&pix).drawRect(0, 0, 15, 11);
    return QIcon(pix);
}

} // namespace

int PointsToHeight(int points, int dpi)
{
    return -static_cast<int>(std::lround(static_cast<double>(points) * dpi / 72.0));
}

int HeightToPoints(int height, int dpi)
{
    return static_cast<int>(std::lround(static_cast<double>(std::abs(height)) * 72.0 / dpi));
}

const QList<QPair<QString, TColor>> &TFontDialog::BasicColors()
{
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

TFontDialog::TFontDialog(QWidget *parent) : QDialog(parent)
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
    SizeBox->setInsertPolicy(QComboBox::NoInsert);
    SizeBox->lineEdit()->setValidator(new QIntValidator(1, kLargestPoints, SizeBox));
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        SizeBox->addItem(QString::number(s));

    StrikeOutBox = new QCheckBox(tr("Stri&keout"), this);
    StrikeOutBox->setObjectName(QStringLiteral("StrikeOutBox"));
    UnderlineBox = new QCheckBox(tr("&Underline"), this);
    UnderlineBox->setObjectName(QStringLiteral("UnderlineBox"));
    ColorBox = new QComboBox(this);
    ColorBox->setObjectName(QStringLiteral("ColorBox"));
    for (const auto &c : BasicColors())
        ColorBox->addItem(Swatch(c.second), c.first, QVariant::fromValue<uint>(c.second));
    ScriptBox = new QComboBox(this);
    ScriptBox->setObjectName(QStringLiteral("ScriptBox"));

    Sample = new QLabel(QStringLiteral("AaBbYyZz"), this);
    Sample->setObjectName(QStringLiteral("Sample"));
    Sample->setAlignment(Qt::AlignCenter);
    Sample->setMinimumSize(180, 60);
    Sample->setFrameShape(QFrame::StyledPanel);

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

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FaceBox, &QComboBox::currentTextChanged, this, [this] {
        FillScripts(rotation::qt::WritingSystemToCharset(ScriptBox->currentData().toInt()));
        UpdateSample();
    });
    for (QComboBox *box : {StyleBox, SizeBox, ColorBox, ScriptBox})
        connect(box, &QComboBox::currentTextChanged, this, &TFontDialog::UpdateSample);
    for (QCheckBox *box : {StrikeOutBox, UnderlineBox})
        connect(box, &QCheckBox::toggled, this, &TFontDialog::UpdateSample);
}

void TFontDialog::FillScripts(std::uint8_t keep)
{
    // The scripts the face supports; the one to keep stays listed.
    const QSignalBlocker block(ScriptBox);
    ScriptBox->clear();
    QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(FaceBox->currentText());
    if (systems.isEmpty())
        systems = {QFontDatabase::Latin};
    static const std::uint8_t kListed[] = {0, 238, 204, 161, 162, 186, 163, 177, 178, 222, 128, 129, 134, 136, 2};
    for (std::uint8_t charset : kListed) {
        const auto system = QFontDatabase::WritingSystem(rotation::qt::CharsetToWritingSystem(charset));
        if (systems.contains(system) || charset == keep)
            ScriptBox->addItem(rotation::qt::CharsetName(charset), charset);
    }
    if (ScriptBox->findData(keep) < 0)
        ScriptBox->insertItem(0, rotation::qt::CharsetName(keep), keep);
    ScriptBox->setCurrentIndex(ScriptBox->findData(keep));
}

void TFontDialog::LoadFrom(const rotation::TFontDesc &font)
{
    const QString face = QString::fromStdString(font.Name);
    if (FaceBox->findText(face) < 0)
        FaceBox->insertItem(0, face);
    FaceBox->setCurrentIndex(FaceBox->findText(face));
    StyleBox->setCurrentIndex(font.Bold ? (font.Italic ? BoldItalic : Bold) : (font.Italic ? Italic : Regular));
    const int dpi = ScreenDpi();
    const int points = font.Height < 0 ? HeightToPoints(font.Height, dpi)
                                        : qRound(rotation::qt::ResolveFont(font).Em * 72.0 / dpi);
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
    FillScripts(font.Charset);

    startFace_ = FaceBox->currentText();
    startScript_ = ScriptBox->currentIndex();
    startColor_ = ColorBox->currentIndex();
    UpdateSample();
}

int TFontDialog::ChosenPoints() const
{
    bool ok = false;
    const int points = SizeBox->currentText().toInt(&ok);
    return ok && points > 0 ? points : 8;
}

void TFontDialog::UpdateSample()
{
    rotation::TFontDesc f;
    f.Name = FaceBox->currentText().toStdString();
    f.Height = PointsToHeight(ChosenPoints(), ScreenDpi());
    f.Bold = StyleBox->currentIndex() >= Bold;
    f.Italic = StyleBox->currentIndex() == Italic || StyleBox->currentIndex() == BoldItalic;
    f.Underline = UnderlineBox->isChecked();
    f.StrikeOut = StrikeOutBox->isChecked();
    QFont shown = rotation::qt::ResolveFont(f).Font;
    shown.setPixelSize(qBound(1, -f.Height, 72));
    Sample->setFont(shown);
    QPalette pal = Sample->palette();
    pal.setColor(QPalette::WindowText, rotation::qt::ToQColor(ColorBox->currentData().toUInt()));
    Sample->setPalette(pal);
}

bool TFontDialog::Execute()
{
    if (!FaceBox)
        BuildControls();
    LoadFrom(Font);
    if (exec() != QDialog::Accepted)
        return false;

    rotation::TFontDesc chosen = Font;
    chosen.Name = FaceBox->currentText().toStdString();
    chosen.Height = PointsToHeight(ChosenPoints(), ScreenDpi());
    const int weight = StyleBox->currentIndex() >= Bold ? kBoldWeight : kNormalWeight;
    chosen.Bold = weight > kNormalWeight;
    chosen.Italic = StyleBox->currentIndex() == Italic || StyleBox->currentIndex() == BoldItalic;
    chosen.Underline = UnderlineBox->isChecked();
    chosen.StrikeOut = StrikeOutBox->isChecked();
    if (FaceBox->currentText() != startFace_ || ScriptBox->currentIndex() != startScript_)
        chosen.Charset = static_cast<std::uint8_t>(ScriptBox->currentData().toUInt());
    if (ColorBox->currentIndex() != startColor_)
        chosen.Color = ColorBox->currentData().toUInt();
    Font = chosen;
    return true;
}
