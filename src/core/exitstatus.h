// The exit statuses of both programs, as the GNU tools have them: 0 when
// all went well.
#pragma once

namespace rotation {

// The command failed, or a file or standard output could not be written
// (rotation: no display, or no platform asked for, can be used).
inline constexpr int kExitFailure = 1;
// A bad option or value; the usage line follows the message.
inline constexpr int kExitUsage = 2;

} // namespace rotation
