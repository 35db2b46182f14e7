#include "app/drawrecord.h"

#include "core/angletext.h"

void TDrawRecord::CommandStarting(std::string_view entryText, rotation::TScanMethod method)
{
    TCommand command;
    command.Method = method;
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

void TDrawRecord::AngleRead(const rotation::TRotationAngle &angle)
{
    if (!commands_.empty())
        commands_.back().Angle = angle;
}

void TDrawRecord::ScanStarting(const rotation::TRaster &picture, const rotation::TMatrix3 &M)
{
    if (commands_.empty())
        return;
    last_.ScanStarting(picture, M, commands_.back().Degrees);
    lastMethod_ = commands_.back().Method;
    lastAngle_ = commands_.back().Angle;
    commands_.back().Scanned = true;
}

void TDrawRecord::CommandEnded(const std::string &failure)
{
    const TCommand command = commands_.empty() ? TCommand{} : commands_.back();
    if (!commands_.empty())
        commands_.pop_back();
    ended_ = true;
    last_.Ended(failure, command.Scanned);
    emit Changed();
}
