#include "render/outputtarget.h"

#include <QList>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rotation::render {

namespace {

// As many symbolic links in a row as the kernel follows before ELOOP.
constexpr int kMostLinks = 40;

// "a/b/" is "a/b" for our purposes; "/" stays.
QByteArray WithoutTrailingSlashes(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

QByteArray Lexical(const QByteArray &path)
{
    QByteArray absolute = path;
    if (!absolute.startsWith('/')) {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd))
            absolute = QByteArray(cwd) + '/' + path;
    }
    QList<QByteArray> parts;
    for (const QByteArray &p : absolute.split('/')) {
        if (p.isEmpty() || p == ".")
            continue;
        if (p == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << p;
    }
    return '/' + parts.join('/');
}

} // namespace

std::string SystemReason(int error)
{
    return std::strerror(error);
}

QByteArray BaseName(const QByteArray &path)
{
    const QByteArray p = WithoutTrailingSlashes(path);
    return p.mid(p.lastIndexOf('/') + 1);
}

QByteArray DirName(const QByteArray &path)
{
    const QByteArray p = WithoutTrailingSlashes(path);
    const qsizetype slash = p.lastIndexOf('/');
    if (slash < 0)
        return ".";
    if (slash == 0)
        return "/";
    return p.left(slash);
}

QByteArray FolderKey(const QByteArray &folder)
{
    char real[PATH_MAX];
    if (realpath(folder.constData(), real))
        return real;
    return Lexical(folder);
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
            char link[PATH_MAX];
            const ssize_t n = readlink(path.constData(), link, sizeof link);
            if (n < 0 || n == static_cast<ssize_t>(sizeof link)) {
                why = SystemReason(n < 0 ? errno : ENAMETOOLONG);
                return false;
            }
            const QByteArray to(link, n);
            path = to.startsWith('/') ? to : folder + '/' + to;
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
        const QByteArray real = FolderKey(folder);
        target.Key = (real == "/" ? QByteArray() : real) + '/' + BaseName(path);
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
