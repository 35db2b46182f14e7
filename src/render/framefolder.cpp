#include "render/framefolder.h"

#include "qtsurface/quoted.h"
#include "render/imagefile.h"
#include "render/outputfile.h"
#include "render/paths.h"

#include <QRegularExpression>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rotation::render {

using qt::Quoted;

namespace {

bool IsFolder(const QByteArray &path)
{
    struct stat st {};
    return stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The frame files in `folder`, by name: a folder that happens to bear such a
// name is none (the write of that frame will say so). Returns false when
// the folder cannot be read; a missing one holds none.
bool FrameFilesIn(const QByteArray &folder, std::vector<QByteArray> &frames, int &error)
{
    frames.clear();
    DIR *dir = opendir(folder.constData());
    if (!dir) {
        error = errno;
        return error == ENOENT;
    }
    while (const dirent *entry = readdir(dir)) {
        struct stat st {};
        if (TFrameFolder::IsFrameName(entry->d_name) &&
            fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
            frames.emplace_back(entry->d_name);
    }
    closedir(dir);
    return true;
}

} // namespace

TFrameFolder::TFrameFolder(QByteArray name, bool replace) : name_(std::move(name)), replace_(replace) {}

std::string TFrameFolder::Refusal() const
{
    if (replace_)
        return {};
    std::vector<QByteArray> frames;
    int error = 0;
    FrameFilesIn(name_, frames, error);
    return RefusalFor(frames.size());
}

std::string TFrameFolder::RefusalFor(std::size_t n) const
{
    if (replace_ || n == 0)
        return {};
    return "the folder " + Quoted(name_) + " holds " + std::to_string(n) +
           (n == 1 ? " frame file" : " frame files") + " already; --overwrite replaces them";
}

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
    // Nothing is removed yet: a run that fails leaves every frame it did
    // not replace.
    int why = 0;
    if (!FrameFilesIn(name_, old_, why)) {
        error = "cannot read the folder " + name + ": " + SystemReason(why);
        return false;
    }
    // Looked at before the work already; another program may have written
    // there since.
    if (std::string refusal = RefusalFor(old_.size()); !refusal.empty()) {
        error = std::move(refusal);
        return false;
    }
    prepared_ = true;
    return true;
}

bool TFrameFolder::RemoveOldFrames(std::string &error)
{
    for (const QByteArray &frame : old_) {
        // frame-0001.png to the last one written were replaced by this run
        const int number = frame.mid(6, frame.size() - 10).toInt();
        if (number >= 1 && number <= written_ && FrameName(number) == frame)
            continue;
        const QByteArray path = name_ + '/' + frame;
        if (unlink(path.constData()) != 0 && errno != ENOENT) {
            error = "cannot remove the old frame " + Quoted(path) + ": " + SystemReason(errno);
            return false;
        }
    }
    old_.clear();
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
