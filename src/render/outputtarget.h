// Where a file named on the command line lands, found before any work and
// again before it is replaced.
#pragma once

#include <QByteArray>

#include <string>

namespace rotation::render {

// Where a file named on the command line will land, checked before any work:
// symbolic links at the name are followed as open() follows them, except a
// link in a world-writable sticky folder (such as /tmp) that belongs neither
// to us nor to the folder's owner (the kernel's protected-symlinks rule); the
// file found must be a regular file we may write, or missing. Returns false,
// with the reason in `why`, otherwise.
struct TOutputTarget {
    QByteArray Name;   // as given, for messages
    QByteArray Path;   // the file that will be replaced, symbolic links followed
    QByteArray Folder; // its folder
    QByteArray Key;    // the same file whatever the spelling: real folder + "/" + name
};
bool ResolveOutputTarget(const QByteArray &name, TOutputTarget &target, std::string &why);
// Whether a new file can be made in the target's folder.
bool CanCreateIn(const TOutputTarget &target, std::string &why);

} // namespace rotation::render
