#include "render/paths.h"

#include <filesystem>
#include <system_error>

namespace rotation::render {

namespace {

namespace fs = std::filesystem;

fs::path PathOf(const QByteArray &bytes)
{
    return fs::path(bytes.toStdString());
}

QByteArray BytesOf(const fs::path &path)
{
    return QByteArray::fromStdString(path.native());
}

// "a/b/" is "a/b" for our purposes; "/" stays.
fs::path WithoutTrailingSlashes(const fs::path &path)
{
    return path.has_filename() ? path : path.parent_path();
}

} // namespace

QByteArray BaseName(const QByteArray &path)
{
    return BytesOf(WithoutTrailingSlashes(PathOf(path)).filename());
}

QByteArray DirName(const QByteArray &path)
{
    const fs::path folder = WithoutTrailingSlashes(PathOf(path)).parent_path();
    return folder.empty() ? QByteArray(".") : BytesOf(folder);
}

QByteArray JoinPath(const QByteArray &folder, const QByteArray &name)
{
    return BytesOf(PathOf(folder) / PathOf(name));
}

QByteArray FolderKey(const QByteArray &folder)
{
    std::error_code error;
    if (const fs::path real = fs::canonical(PathOf(folder), error); !error)
        return BytesOf(real);
    // Missing: made absolute, as from here, and "." and ".." taken out.
    fs::path absolute = fs::absolute(PathOf(folder), error);
    if (error)
        absolute = PathOf(folder);
    return BytesOf(WithoutTrailingSlashes(absolute.lexically_normal()));
}

} // namespace rotation::render
