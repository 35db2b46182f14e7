// What a library writes straight to standard error, held for a while: libpng
// prints its errors there ("libpng error: Read Error") whatever Qt's reader
// then says, and libxcb the text an X server gives for refusing a
// connection, as it came, escape sequences and all. The program says it
// better, in one line of its own.
#pragma once

#include <QByteArray>

#include <cstdio>

namespace rotation::qt {

// While an object of this class lives, standard error (the descriptor, so
// that the libraries' own writes are caught) goes to a temporary file of
// its own. Where no such file can be made, standard error stays as it is.
class THeldStandardError {
public:
    THeldStandardError();
    // Standard error is back; what is held is dropped.
    ~THeldStandardError();
    THeldStandardError(const THeldStandardError &) = delete;
    THeldStandardError &operator=(const THeldStandardError &) = delete;

    // What was written so far (its first 64 kB).
    QByteArray Text() const;
    // Writes what is held to standard error, as it would have come.
    void SayHeld() const;

private:
    std::FILE *file_ = nullptr;
    int saved_ = -1; // standard error as it was
};

} // namespace rotation::qt
