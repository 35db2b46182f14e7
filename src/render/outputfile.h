// Files written whole or not at all.
//
// The bytes go to a new temporary file in the target's folder; only when all
// of them are written, flushed and synced to the disk does the temporary
// file replace the target, by a rename. Any failure on the way removes the
// temporary file and leaves the target as it was. QSaveFile does the same in
// spirit, but Qt 6.4's reports success after its last flush failed (a full
// disk then leaves an empty file in place of a good one), and it takes the
// name as text, so a name that is not valid UTF-8 would be written under
// another name; here every check is made and the name is the bytes given.
#pragma once

#include "render/outputtarget.h"

#include <QByteArray>
#include <QIODevice>

#include <string>
#include <vector>

namespace rotation::render {

class TOutputFile final : public QIODevice {
public:
    explicit TOutputFile(TOutputTarget target);
    ~TOutputFile() override; // a file not replaced is removed

    // Creates the temporary file. Writes then go through QIODevice::write;
    // they never fail: after the first failure the rest is dropped, and
    // Finish() returns false with that failure.
    bool Open();
    // Flushes, syncs and closes the temporary file; the target is not touched yet.
    bool Finish();
    // Renames the finished temporary file over the target.
    bool Replace() { return ReplaceAll({this}); }
    // Puts finished files in place together. Every target is checked again
    // first (a file that could have turned into a folder, or a link that now
    // leads elsewhere, while the pictures were written), and none is touched
    // when one fails; then the renames run with the stopping signals held
    // (stoppingsignals.h), so that a Ctrl-C or a TERM takes effect only after
    // the last of them. Returns false with the failure in that file's Error().
    // Only a rename that fails after its target passed the check (an I/O
    // error, a file system gone read-only in between) leaves the files
    // before it in place: a rename cannot be undone.
    static bool ReplaceAll(const std::vector<TOutputFile *> &files);
    // Removes the temporary file, if any; the target stays as it was.
    void Discard();

    // The first failure: "cannot write 'NAME': REASON".
    const std::string &Error() const { return error_; }
    // Notes a failure found by the caller (an encoder's) unless one is noted already.
    void Fail(const std::string &reason);

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool CheckTarget();
    bool Rename();
    bool FailWith(int error);
    bool WriteOut(const char *data, std::size_t size);
    bool Flush();

    TOutputTarget target_;
    QByteArray temporary_;
    int fd_ = -1;
    int listed_ = -1; // in the list of temporary files to remove on a signal
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    bool finished_ = false;
    std::string error_;
};

} // namespace rotation::render
