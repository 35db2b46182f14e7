// What both programs print for --version: the program's name, the version
// and the arithmetic this build runs on, so that a bug report carries it.
#pragma once

#include <string>

namespace rotation {

// "rotation-render 1.0.0 (arithmetic: x87)", without a line break.
std::string VersionLine(const std::string &program);

} // namespace rotation
