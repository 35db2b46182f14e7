#include "render/inputfile.h"

#include "render/paths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rotation::render {

// The file, if it is a regular one: anything else (a FIFO, a terminal, a
// device) could keep the read waiting for ever, or do something when it is
// opened, so it is refused before it is opened. Opened without waiting, and
// looked at again once open, in case another file took its name meanwhile.
bool OpenRegularFile(const QByteArray &fileName, QFile &file, std::string &why)
{
    const auto refuse = [&](const struct stat &st) {
        if (S_ISREG(st.st_mode))
            return false;
        why = S_ISDIR(st.st_mode)
                  ? "it is a folder"
                  : "not a regular file (a FIFO, a device or a socket); only regular files are read";
        return true;
    };
    struct stat st {};
    if (stat(fileName.constData(), &st) != 0) {
        why = SystemReason(errno);
        return false;
    }
    if (refuse(st))
        return false;
    const int fd = open(fileName.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        why = SystemReason(errno);
        return false;
    }
    if (fstat(fd, &st) != 0 || refuse(st) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        if (why.empty())
            why = SystemReason(errno);
        close(fd);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        why = file.errorString().toStdString();
        close(fd);
        return false;
    }
    return true;
}

} // namespace rotation::render
