/*
 * Points descriptor 2 at a temporary file and keeps a duplicate of the old one in saved_. A null
 * file_ means that nothing was redirected, and the methods then do nothing.
 */
#include "qtsurface/heldstandarderror.h"

#include <unistd.h>

namespace rotation::qt {

namespace {

constexpr qsizetype kMostHeld = 64 * 1024;

} // namespace

THeldStandardError::THeldStandardError()
{
    // Text buffered earlier belongs to the real standard error, so it goes out before the switch.
    std::fflush(stderr);
    file_ = std::tmpfile();
    if (!file_)
        return;
    saved_ = dup(STDERR_FILENO);
    if (saved_ < 0 || dup2(fileno(file_), STDERR_FILENO) < 0) {
        if (saved_ >= 0)
            close(saved_);
        saved_ = -1;
        std::fclose(file_);
        file_ = nullptr;
    }
}

THeldStandardError::~THeldStandardError()
{
    if (!file_)
        return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    std::fclose(file_);
}

QByteArray THeldStandardError::Text() const
{
    if (!file_)
        return QByteArray();
    std::fflush(stderr);
    QByteArray text(kMostHeld, Qt::Uninitialized);
    // pread leaves the file offset alone; descriptor 2 shares it, and later writes must go on at
    // the end.
    const ssize_t got = pread(fileno(file_), text.data(), static_cast<std::size_t>(text.size()), 0);
    text.truncate(got > 0 ? got : 0);
    return text;
}

// Holding goes on afterwards, and a second call writes the same text again.
void THeldStandardError::SayHeld() const
{
    const QByteArray text = Text();
    if (text.isEmpty() || saved_ < 0)
        return;
    // Standard error that cannot take it has nothing else to be told.
    [[maybe_unused]] const ssize_t written =
        write(saved_, text.constData(), static_cast<std::size_t>(text.size()));
}

} // namespace rotation::qt
