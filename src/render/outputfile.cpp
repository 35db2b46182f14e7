#include "render/outputfile.h"

#include "qtsurface/quoted.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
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
mode_t gUmask = 022;
bool gUmaskKnown = false;

// The temporary files open now, for a signal handler to remove: fixed slots
// of plain characters, as nothing else is safe there.
constexpr int kSlots = 8;
struct TSlot {
    std::atomic<bool> Used{false};
    char Path[PATH_MAX] = {};
};
std::array<TSlot, kSlots> gSlots;

int TakeSlot(const QByteArray &path)
{
    if (path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        TSlot &s = gSlots[static_cast<std::size_t>(i)];
        if (!s.Used.load()) {
            std::memcpy(s.Path, path.constData(), static_cast<std::size_t>(path.size()) + 1);
            s.Used.store(true);
            return i;
        }
    }
    return -1;
}

void FreeSlot(int slot)
{
    if (slot >= 0)
        gSlots[static_cast<std::size_t>(slot)].Used.store(false);
}

// The signals that end the process and must leave no temporary file behind.
constexpr std::array<int, 4> kStoppingSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// While signals are held, the handler only notes a stopping signal; it is
// acted on when the hold ends. Not sigprocmask: that holds a signal for the
// calling thread alone, and the process's other thread (Qt's painting
// thread) would take it instead.
std::atomic<bool> gHolding{false};
std::atomic<int> gPending{0};

void EndBySignal(int signal)
{
    TOutputFile::RemoveTemporaryFilesNow();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void Stopping(int signal)
{
    // Noted before the hold is looked at: a hold that ends in between
    // finds the note, so the signal is never lost.
    gPending.store(signal);
    if (!gHolding.load())
        EndBySignal(signal);
}

class THeldSignals {
public:
    THeldSignals() { gHolding.store(true); }
    ~THeldSignals()
    {
        gHolding.store(false);
        if (const int signal = gPending.exchange(0))
            EndBySignal(signal);
    }
    THeldSignals(const THeldSignals &) = delete;
    THeldSignals &operator=(const THeldSignals &) = delete;
};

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

void RememberUmask()
{
    const mode_t mask = umask(0);
    umask(mask);
    gUmask = mask;
    gUmaskKnown = true;
}

TOutputFile::TOutputFile(TOutputTarget target) : target_(std::move(target)) {}

TOutputFile::~TOutputFile()
{
    Discard();
}

void TOutputFile::RemoveTemporaryFilesNow()
{
    for (TSlot &s : gSlots)
        if (s.Used.load())
            unlink(s.Path);
}

void TOutputFile::SetUpSignals()
{
    for (int s : kStoppingSignals)
        if (std::signal(s, Stopping) == SIG_IGN)
            std::signal(s, SIG_IGN); // INT for a job in the background of a script
    std::signal(SIGXFSZ, SIG_IGN);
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
    {
        // No signal between the file's making and its listing for the handler.
        const THeldSignals held;
        fd_ = mkostemp(pattern.data(), O_CLOEXEC);
        made = errno;
        if (fd_ >= 0) {
            temporary_ = pattern;
            slot_ = TakeSlot(temporary_);
        }
    }
    if (fd_ < 0)
        return FailWith(made);
    // The mode of the file replaced, without the set-ID bits, or of a new
    // file under the umask.
    struct stat old {};
    mode_t mode = 0666 & ~(gUmaskKnown ? gUmask : 022);
    if (stat(target_.Path.constData(), &old) == 0)
        mode = old.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID);
    if (fchmod(fd_, mode) != 0)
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
    // After a failure every byte is taken and dropped: Finish() reports it.
    // Told of a failed write, Qt's PNG writer would have libpng print its
    // own "libpng error: Write Error" straight to standard error.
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
    FreeSlot(slot_);
    slot_ = -1;
    temporary_.clear();
    return true;
}

bool TOutputFile::ReplaceAll(const std::vector<TOutputFile *> &files)
{
    for (TOutputFile *file : files)
        if (!file->CheckTarget())
            return false;
    {
        // The renames take microseconds; the folders' syncs after them take
        // milliseconds and need not be held.
        const THeldSignals held;
        for (TOutputFile *file : files)
            if (!file->Rename())
                return false;
    }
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
    FreeSlot(slot_);
    slot_ = -1;
    if (isOpen())
        QIODevice::close();
}

} // namespace rotation::render
