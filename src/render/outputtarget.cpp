#include "render/outputtarget.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace rotation::render {

namespace {

namespace fs = std::filesystem;

// As many symbolic links in a row as the kernel follows before ELOOP.
constexpr int kMostLinks = 40;

fs::path PathOf(const QByteArray &bytes)
{
    return fs::path(bytes.toStdString());
}

QByteArray BytesOf(const fs::path &path)
{
    return QByteArray::fromStdString(path.native());
}

// "a/b/" is "a/b" for our purposes; "/" stays.
fs::path WithoutTrailingSlashes(const fs::path &path)
{
    return path.has_filename() ? path : path.parent_path();
}

} // namespace

std::string SystemReason(int error)
{
    return std::strerror(error);
}

QByteArray BaseName(const QByteArray &path)
{
    return BytesOf(WithoutTrailingSlashes(PathOf(path)).filename());
}

QByteArray DirName(const QByteArray &path)
{
    const fs::path folder = WithoutTrailingSlashes(PathOf(path)).parent_path();
    return folder.empty() ? QByteArray(".") : BytesOf(folder);
}

QByteArray FolderKey(const QByteArray &folder)
{
    std::error_code error;
    if (const fs::path real = fs::canonical(PathOf(folder), error); !error)
        return BytesOf(real);
    // Missing: made absolute, as from here, and "." and ".." taken out.
    fs::path absolute = fs::absolute(PathOf(folder), error);
    if (error)
        absolute = PathOf(folder);
    return BytesOf(WithoutTrailingSlashes(absolute.lexically_normal()));
}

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
            const fs::path to = fs::read_symlink(PathOf(path), error);
            if (error) {
                why = SystemReason(error.value());
                return false;
            }
            // relative to the link's folder; an absolute one replaces it
            path = BytesOf(PathOf(folder) / to);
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
        target.Key = BytesOf(PathOf(FolderKey(folder)) / PathOf(BaseName(path)));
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
