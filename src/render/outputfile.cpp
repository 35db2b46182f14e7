#include "render/outputfile.h"

#include "qtsurface/quoted.h"
#include "render/filemode.h"
#include "render/paths.h"
#include "render/stoppingsignals.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rotation::render {

using qt::Quoted;

namespace {

// Written in chunks of this size: the encoders hand over a few bytes at a time.
constexpr std::size_t kBufferBytes = 64 * 1024;

// The rename into a folder to the disk too; where the folder cannot be
// synced the file is complete all the same.
void SyncFolder(const QByteArray &folder)
{
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        ::close(dir);
    }
}

} // namespace

TOutputFile::TOutputFile(TOutputTarget target) : target_(std::move(target)) {}

TOutputFile::~TOutputFile()
{
    Discard();
}

bool TOutputFile::FailWith(int error)
{
    Fail(SystemReason(error));
    return false;
}

void TOutputFile::Fail(const std::string &reason)
{
    if (error_.empty())
        error_ = "cannot write " + Quoted(target_.Name) + ": " + reason;
}

bool TOutputFile::Open()
{
    buffer_.resize(kBufferBytes);
    // A fixed, short name: the target's own may be as long as a name can be.
    QByteArray pattern = target_.Folder + "/.rotation-render-XXXXXX";
    int made = 0;
    // No signal between the file's making and its listing for the handler.
    const bool opened = HoldingSignals([&] {
        fd_ = mkostemp(pattern.data(), O_CLOEXEC);
        made = errno;
        if (fd_ < 0)
            return false;
        temporary_ = pattern;
        listed_ = ListTemporaryFile(temporary_);
        return true;
    });
    if (!opened)
        return FailWith(made);
    if (fchmod(fd_, FileModeFor(target_.Path)) != 0)
        return FailWith(errno);
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool TOutputFile::WriteOut(const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return FailWith(errno);
        }
        if (n == 0) // no progress and no reason: the disk is full
            return FailWith(ENOSPC);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool TOutputFile::Flush()
{
    const std::size_t n = used_;
    used_ = 0;
    return WriteOut(buffer_.data(), n);
}

qint64 TOutputFile::writeData(const char *data, qint64 size)
{
    // After a failure every byte is taken and dropped: Finish() reports it,
    // with the system's reason noted here, which says more than any
    // encoder's own complaint of a failed write would.
    if (fd_ < 0 || !error_.empty())
        return size;
    const qint64 total = size;
    while (size > 0) {
        if (used_ == buffer_.size() && !Flush())
            return total;
        const std::size_t n = std::min(static_cast<std::size_t>(size), buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, data, n);
        used_ += n;
        data += n;
        size -= static_cast<qint64>(n);
    }
    return total;
}

bool TOutputFile::Finish()
{
    if (!error_.empty())
        return false;
    if (fd_ < 0)
        return FailWith(EBADF);
    if (!Flush())
        return false;
    // The data must be on the disk before the name points at it; a file
    // system that cannot sync (EINVAL) has nothing to wait for.
    if (fsync(fd_) != 0 && errno != EINVAL)
        return FailWith(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        return FailWith(errno);
    QIODevice::close();
    finished_ = true;
    return true;
}

bool TOutputFile::CheckTarget()
{
    if (!finished_ || !error_.empty())
        return false;
    TOutputTarget now;
    std::string why;
    if (!ResolveOutputTarget(target_.Name, now, why) || !CanCreateIn(now, why)) {
        Fail(why);
        return false;
    }
    if (now.Path != target_.Path) {
        Fail("the name leads to another file now than when the writing began");
        return false;
    }
    return true;
}

bool TOutputFile::Rename()
{
    if (rename(temporary_.constData(), target_.Path.constData()) != 0)
        return FailWith(errno);
    UnlistTemporaryFile(listed_);
    listed_ = -1;
    temporary_.clear();
    return true;
}

bool TOutputFile::ReplaceAll(const std::vector<TOutputFile *> &files)
{
    for (TOutputFile *file : files)
        if (!file->CheckTarget())
            return false;
    // The renames take microseconds; the folders' syncs after them take
    // milliseconds and need not be held.
    const bool renamed = HoldingSignals([&files] {
        return std::all_of(files.begin(), files.end(), [](TOutputFile *file) { return file->Rename(); });
    });
    if (!renamed)
        return false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const QByteArray &folder = files[i]->target_.Folder;
        if (std::none_of(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(i),
                         [&](const TOutputFile *f) { return f->target_.Folder == folder; }))
            SyncFolder(folder);
    }
    return true;
}

void TOutputFile::Discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.isEmpty()) {
        unlink(temporary_.constData());
        temporary_.clear();
    }
    UnlistTemporaryFile(listed_);
    listed_ = -1;
    if (isOpen())
        QIODevice::close();
}

} // namespace rotation::render
