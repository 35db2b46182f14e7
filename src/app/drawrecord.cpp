#include "app/drawrecord.h"

#include "core/angletext.h"

void TDrawRecord::CommandStarting(std::string_view entryText)
{
    TCommand command;
    // As the command reads it; an entry beyond the double range fails there
    // before any scan, so its angle is never shown.
    try {
        command.Degrees = rotation::StoreDouble(rotation::ConvertAngleText(entryText).Value);
    } catch (const rotation::EMathError &) {
        rotation::ResetFloatingPointState();
    }
    commands_.push_back(command);
    emit Changed();
}

void TDrawRecord::ScanStarting(const rotation::TRaster &picture, const rotation::TMatrix3 &M)
{
    // Into the room of the last copy: the same size, no allocation.
    before_ = picture;
    matrix_ = M;
    hasScan_ = true;
    if (!commands_.empty()) {
        degrees_ = commands_.back().Degrees;
        commands_.back().Scanned = true;
    }
}

void TDrawRecord::CommandEnded(const std::string &failure)
{
    const TCommand command = commands_.empty() ? TCommand{} : commands_.back();
    if (!commands_.empty())
        commands_.pop_back();
    ended_ = true;
    failure_ = failure;
    failedBeforeScan_ = !failure.empty() && !command.Scanned;
    emit Changed();
}
