// Paths as the bytes they are: their parts, and a folder's place for
// comparing places, however the folder is spelt.
#pragma once

#include <QByteArray>

#include <cstring>
#include <string>

namespace rotation::render {

// The last part of a path, and everything before it ("." for none);
// trailing slashes are no part ("a/b/" is "a/b").
QByteArray BaseName(const QByteArray &path);
QByteArray DirName(const QByteArray &path);

// `name` from `folder`: the two joined, or `name` itself when it is
// absolute.
QByteArray JoinPath(const QByteArray &folder, const QByteArray &name);

// The real path of a folder, or where a missing one would be created (made
// absolute, "." and ".." taken out as written), for comparing places.
QByteArray FolderKey(const QByteArray &folder);

// The system's reason for an errno value, in English, as messages about
// files give it.
inline std::string SystemReason(int error)
{
    return std::strerror(error);
}

} // namespace rotation::render
