/*
 * Joins the caller's program name, the version and the arithmetic's name.
 */
#include "core/version.h"

#include "core/fpu.h"

namespace rotation {

std::string VersionLine(const std::string &program)
{
    return program + " " + ROTATION_VERSION + " (arithmetic: " + ArithmeticName() + ")";
}

} // namespace rotation
