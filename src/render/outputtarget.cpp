#include "render/outputtarget.h"

#include "render/paths.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace rotation::render {

namespace {

// As many symbolic links in a row as the kernel follows before ELOOP.
constexpr int kMostLinks = 40;

} // namespace

bool ResolveOutputTarget(const QByteArray &name, TOutputTarget &target, std::string &why)
{
    target = TOutputTarget{};
    target.Name = name;
    QByteArray path = name;
    for (int links = 0;; ++links) {
        if (links > kMostLinks) {
            why = SystemReason(ELOOP);
            return false;
        }
        if (path.endsWith('/')) {
            why = SystemReason(EISDIR);
            return false;
        }
        const QByteArray folder = DirName(path);
        // lstat and stat, not std::filesystem: the rule for links in sticky
        // folders needs the owners, which std::filesystem does not give.
        struct stat file {};
        if (lstat(path.constData(), &file) != 0) {
            if (errno != ENOENT) {
                why = SystemReason(errno);
                return false;
            }
            // a new file
        } else if (S_ISLNK(file.st_mode)) {
            struct stat dir {};
            if (stat(folder.constData(), &dir) != 0) {
                why = SystemReason(errno);
                return false;
            }
            const bool open = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
            if (open && file.st_uid != geteuid() && file.st_uid != dir.st_uid) {
                why = "a symbolic link of another user in a world-writable sticky folder; not followed";
                return false;
            }
            std::error_code error;
            const std::filesystem::path to = std::filesystem::read_symlink(path.toStdString(), error);
            if (error) {
                why = SystemReason(error.value());
                return false;
            }
            // relative to the link's folder; an absolute one replaces it
            path = JoinPath(folder, QByteArray::fromStdString(to.native()));
            continue;
        } else if (S_ISDIR(file.st_mode)) {
            why = "it is a folder";
            return false;
        } else if (!S_ISREG(file.st_mode)) {
            why = "not a regular file (a FIFO, a device or a socket); only regular files are written";
            return false;
        } else if (faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0) {
            // as QSaveFile: a file we may not write is not replaced either
            why = SystemReason(errno);
            return false;
        }
        target.Path = path;
        target.Folder = folder;
        target.Key = JoinPath(FolderKey(folder), BaseName(path));
        return true;
    }
}

bool CanCreateIn(const TOutputTarget &target, std::string &why)
{
    if (access(target.Folder.constData(), W_OK | X_OK) == 0)
        return true;
    why = SystemReason(errno);
    return false;
}

} // namespace rotation::render
