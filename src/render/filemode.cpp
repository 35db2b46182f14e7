#include "render/filemode.h"

#include <sys/stat.h>

namespace rotation::render {

namespace {

// Until it is read: the usual one.
mode_t gUmask = 022;

} // namespace

void RememberUmask()
{
    const mode_t mask = umask(0);
    umask(mask);
    gUmask = mask;
}

mode_t FileModeFor(const QByteArray &path)
{
    struct stat old {};
    if (stat(path.constData(), &old) == 0)
        return old.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID);
    return 0666 & ~gUmask;
}

} // namespace rotation::render
