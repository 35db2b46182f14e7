// What the explain window needs of the last "Draw": the picture just before
// its scan and the scan's matrix (taken as the scan starts: a copy of the
// raster into room kept from the first time, so a "Draw" pays a copy of
// 750 kB and nothing else), the angle as its entry was read, and how it
// ended. The scan's history is not kept here: the explain window replays
// the scan from this picture with a record when it is asked (explainwindow.h).
#pragma once

#include "core/command.h"

#include <QObject>

#include <string>
#include <string_view>
#include <vector>

class TDrawRecord : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Around each command, however it ends; commands nest (a "Draw" queued
    // at the message drain of another runs inside it).
    void CommandStarting(std::string_view entryText);
    void ScanStarting(const rotation::TRaster &picture, const rotation::TMatrix3 &M);
    // `failure`: the command's error message, empty when it finished.
    void CommandEnded(const std::string &failure);

    // A command is running (also one held over a paced scan).
    bool Running() const { return !commands_.empty(); }
    // Some command has ended since the program started.
    bool Ended() const { return ended_; }

    // The last scan that started: the picture before it, its matrix, and
    // the angle its entry was read as.
    bool HasScan() const { return hasScan_; }
    const rotation::TRaster &Before() const { return before_; }
    const rotation::TMatrix3 &Matrix() const { return matrix_; }
    double Degrees() const { return degrees_; }

    // How the last command ended: its error message, and whether it failed
    // before its own scan started.
    const std::string &Failure() const { return failure_; }
    bool FailedBeforeScan() const { return failedBeforeScan_; }

signals:
    // A command started or ended.
    void Changed();

private:
    struct TCommand {
        double Degrees = 0;
        bool Scanned = false;
    };
    std::vector<TCommand> commands_;
    bool ended_ = false;
    bool hasScan_ = false;
    rotation::TRaster before_;
    rotation::TMatrix3 matrix_;
    double degrees_ = 0;
    std::string failure_;
    bool failedBeforeScan_ = false;
};
