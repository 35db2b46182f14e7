#include "render/framefolder.h"

#include "render/imagefile.h"
#include "render/outputfile.h"
#include "render/rendercommandline.h"

#include <QRegularExpression>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rotation::render {

namespace {

bool IsFolder(const QByteArray &path)
{
    struct stat st {};
    return stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

TFrameFolder::TFrameFolder(QByteArray name) : name_(std::move(name)) {}

bool TFrameFolder::IsFrameName(const QByteArray &name)
{
    static const QRegularExpression own(QStringLiteral("^frame-[0-9]{4,}\\.png$"));
    return own.match(QString::fromLatin1(name)).hasMatch();
}

QByteArray TFrameFolder::FrameName(int number)
{
    return "frame-" + QByteArray::number(number).rightJustified(4, '0') + ".png";
}

bool TFrameFolder::Check(std::string &why)
{
    key_ = FolderKey(name_);
    // The folder itself, or the nearest folder above it that is there.
    QByteArray path = name_;
    for (;;) {
        struct stat st {};
        if (stat(path.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                why = SystemReason(ENOTDIR);
                return false;
            }
            if (access(path.constData(), W_OK | X_OK) != 0) {
                why = SystemReason(errno);
                return false;
            }
            return true;
        }
        if (errno != ENOENT) {
            why = SystemReason(errno);
            return false;
        }
        const QByteArray up = DirName(path);
        if (up == path) {
            why = SystemReason(ENOENT);
            return false;
        }
        path = up;
    }
}

bool TFrameFolder::Prepare(std::string &error)
{
    const std::string name = Quoted(name_);
    // Make the missing folders, outermost first.
    std::vector<QByteArray> missing;
    for (QByteArray path = name_; !IsFolder(path); path = DirName(path)) {
        missing.insert(missing.begin(), path);
        if (DirName(path) == path)
            break;
    }
    for (const QByteArray &path : missing) {
        if (mkdir(path.constData(), 0777) != 0 && errno != EEXIST) {
            error = "cannot create the folder " + Quoted(path) + ": " + SystemReason(errno);
            return false;
        }
        made_.push_back(path);
    }
    DIR *dir = opendir(name_.constData());
    if (!dir) {
        error = "cannot read the folder " + name + ": " + SystemReason(errno);
        return false;
    }
    std::vector<QByteArray> old;
    while (const dirent *entry = readdir(dir))
        if (IsFrameName(entry->d_name))
            old.emplace_back(entry->d_name);
    closedir(dir);
    for (const QByteArray &frame : old) {
        const QByteArray path = name_ + '/' + frame;
        struct stat st {};
        // Only files: a folder that happens to bear such a name is left, and
        // the write of that frame will say so.
        if (lstat(path.constData(), &st) != 0 || S_ISDIR(st.st_mode))
            continue;
        if (unlink(path.constData()) != 0 && errno != ENOENT) {
            error = "cannot remove the old frame " + Quoted(path) + ": " + SystemReason(errno);
            return false;
        }
    }
    prepared_ = true;
    return true;
}

bool TFrameFolder::Write(const TRaster &picture, std::string &error)
{
    if (!prepared_ && !Prepare(error))
        return false;
    const QByteArray path = name_ + '/' + FrameName(written_ + 1);
    TOutputTarget target;
    std::string why;
    if (!ResolveOutputTarget(path, target, why)) {
        error = "cannot write " + Quoted(path) + ": " + why;
        return false;
    }
    TOutputFile file(target);
    if (!EncodeInto(file, picture, TImageFormat::Png) || !file.Replace()) {
        error = file.Error();
        return false;
    }
    ++written_;
    return true;
}

void TFrameFolder::Abandon()
{
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
        rmdir(it->constData()); // only when empty; a frame written stays
    made_.clear();
}

} // namespace rotation::render
