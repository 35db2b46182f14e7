// What the explain window needs of the last "Draw" (TLastDraw: the picture
// just before its scan, the matrix, the angle, how it ended), kept as the
// commands run; commands nest (a "Draw" queued at the message drain of
// another runs inside it). The scan's history is not kept here: the explain
// window replays the scan with a record when it is asked (explainwindow.h).
#pragma once

#include "core/explainedpicture.h"
#include "core/scanmethod.h"

#include <QObject>

#include <string>
#include <vector>

class TDrawRecord : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Around each command, however it ends.
    void CommandStarting(rotation::TScanMethod method = rotation::TScanMethod::Forward);
    // The angle the command read from its entry; an entry beyond the double
    // range fails before, so its angle is never heard (or shown).
    void AngleRead(const rotation::TRotationAngle &angle);
    void ScanStarting(const rotation::TRaster &picture, const rotation::TMatrix3 &M);
    // `failure`: the command's error message, empty when it finished.
    void CommandEnded(const std::string &failure);

    // A command is running (also one held over a paced scan).
    bool Running() const { return !commands_.empty(); }
    // Some command has ended since the program started.
    bool Ended() const { return ended_; }
    const rotation::TLastDraw &Last() const { return last_; }
    // The method and the angle (as the command read it) of the last scan.
    rotation::TScanMethod LastMethod() const { return lastMethod_; }
    const rotation::TRotationAngle &LastAngle() const { return lastAngle_; }

signals:
    // A command started or ended.
    void Changed();

private:
    struct TCommand {
        rotation::TRotationAngle Angle; // as its entry was read
        bool Scanned = false;
        rotation::TScanMethod Method = rotation::TScanMethod::Forward;
    };
    std::vector<TCommand> commands_;
    bool ended_ = false;
    rotation::TLastDraw last_;
    rotation::TScanMethod lastMethod_ = rotation::TScanMethod::Forward;
    rotation::TRotationAngle lastAngle_;
};
