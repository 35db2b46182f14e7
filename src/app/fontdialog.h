// The font chooser: face, style, size in points, underline, strike-out,
// colour and script, started from its own font and returning the choice.
#pragma once

#include "core/types.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class TFontSample;
class TWindowPlacement;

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

private:
    void BuildControls();
    void LoadFrom(const rotation::TFontDesc &font);
    void FillScripts(rotation::TCharset keep, bool listAlways);
    rotation::TCharset ChosenScript() const;
    void UpdateSample();
    int ChosenPoints() const;
    QRect OverOwner(const QMargins &frame) const;

    // The controls, named as their fields (FaceBox, ...) for accessibility
    // and tests; they exist from the first Execute on.
    QComboBox *FaceBox = nullptr;
    QComboBox *StyleBox = nullptr;
    QComboBox *SizeBox = nullptr;
    QCheckBox *StrikeOutBox = nullptr;
    QCheckBox *UnderlineBox = nullptr;
    QComboBox *ColorBox = nullptr;
    QComboBox *ScriptBox = nullptr;
    TFontSample *Sample = nullptr;

    QString startFace_;
    rotation::TCharset startScript_ = rotation::kDefaultCharset;
    int startColor_ = -1;
    TWindowPlacement *placement_;
};

// Where a window of `size` (frame included) opens over its owner's outer
// rectangle: centred on it, then moved as little as needed to lie within
// `available`, its top-left corner first where it is larger. (Qt's own
// placement of a dialog guesses the frame from other windows' and can
// leave it a frame's width off the screen.)
QRect CentredOver(const QRect &owner, const QSize &size, const QRect &available);
