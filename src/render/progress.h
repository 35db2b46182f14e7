// What rotation-render says on standard error: its messages, each a line
// that starts with the program's name, and the progress of a long run, one
// line rewritten in place on a terminal.
#pragma once

#include <chrono>
#include <string>

namespace rotation::render {

// One line on standard error, rewritten in place, when that is a terminal
// and the run takes more than about a second.
class TProgress {
public:
    // `slow`: the run is known to take a while, so the line shows from the start.
    void Start(bool slow);
    // A new step (`step`) is shown at once, the same step's count at most
    // ten times a second.
    void Show(const std::string &text, bool step = false);
    // Takes the line away, so that a message can be written in its place.
    void Clear();

private:
    using Clock = std::chrono::steady_clock;
    bool terminal_ = false;
    bool slow_ = false;
    bool shown_ = false;
    std::size_t width_ = 0;
    Clock::time_point start_, last_;
};

// The one progress line of the run.
TProgress &Progress();

// "rotation-render: MESSAGE" on standard error, in place of the progress line.
void Say(const std::string &message);
// The same for a mistake in the command, followed by the usage line; returns
// the exit status for it.
int SayUsageError(const std::string &message);

} // namespace rotation::render
