// The font chooser: face, style, size in points, underline, strike-out,
// colour and script, started from its own font and returning the choice.
#pragma once

#include "types.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;

class TFontDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFontDialog(QWidget *parent = nullptr);

    // The dialog's own font: it starts the chooser, and after a confirmed
    // choice it holds that choice.
    rotation::TFontDesc Font;

    // Shows the chooser, modal. On confirmation, Font takes the face and the
    // height (minus the pixel height of the chosen size at the screen's
    // resolution) always; bold when the weight is above 400; italic,
    // underline and strike-out as chosen; the character set only if the
    // face or the script changed; the colour only if the colour choice
    // changed. Returns false, changing nothing, when cancelled or closed.
    bool Execute();

    // The sixteen classic colours, in the order the chooser lists them.
    static const QList<QPair<QString, rotation::TColor>> &BasicColors();

    // The controls, by name, for tests and accessibility; they exist from
    // the first Execute on.
    QComboBox *FaceBox = nullptr;
    QComboBox *StyleBox = nullptr;
    QComboBox *SizeBox = nullptr;
    QCheckBox *StrikeOutBox = nullptr;
    QCheckBox *UnderlineBox = nullptr;
    QComboBox *ColorBox = nullptr;
    QComboBox *ScriptBox = nullptr;
    QLabel *Sample = nullptr;

private:
    void BuildControls();
    void LoadFrom(const rotation::TFontDesc &font);
    void FillScripts(std::uint8_t keep);
    void UpdateSample();
    int ChosenPoints() const;

    QString startFace_;
    int startScript_ = -1;
    int startColor_ = -1;
};

// Screen resolution conversions as the chooser does them (rounded, as the
// system's MulDiv rounds).
int PointsToHeight(int points, int dpi);
int HeightToPoints(int height, int dpi);
