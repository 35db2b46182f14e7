/*
 * Running commands form a stack: starting pushes, AngleRead and ScanStarting write to its last
 * entry, ending pops it, so a nested command's angle and method never reach the command it
 * interrupted.
 */
#include "app/drawrecord.h"

void TDrawRecord::CommandStarting(rotation::TScanMethod method)
{
    TCommand command;
    command.Method = method;
    commands_.push_back(command);
    emit Changed();
}

void TDrawRecord::AngleRead(const rotation::TRotationAngle &angle)
{
    // Heard before the command's message drain, where a nested command may
    // start: the last one is this command.
    if (!commands_.empty())
        commands_.back().Angle = angle;
}

void TDrawRecord::ScanStarting(const rotation::TRaster &picture, const rotation::TMatrix3 &M)
{
    if (commands_.empty())
        return;
    last_.ScanStarting(picture, M, commands_.back().Angle);
    lastMethod_ = commands_.back().Method;
    lastAngle_ = commands_.back().Angle;
    commands_.back().Scanned = true;
}

void TDrawRecord::CommandEnded(const std::string &failure)
{
    // Copied before the pop, since Ended still needs its Scanned flag; on an empty stack a default
    // command, not scanned, stands in.
    const TCommand command = commands_.empty() ? TCommand{} : commands_.back();
    if (!commands_.empty())
        commands_.pop_back();
    ended_ = true;
    last_.Ended(failure, command.Scanned);
    emit Changed();
}
