#include "framework/FileReplace.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "framework/native/FileWrites.h"

namespace vcl {
namespace {

using native::UniqueFd;
using native::WriteAll;

// Removes the file at `path` when it leaves scope, unless released.
class RemoveOnExit {
public:
    explicit RemoveOnExit(std::string path) : path_(std::move(path)) {}
    ~RemoveOnExit() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;
    void Release() { path_.clear(); }

private:
    std::string path_;
};

// Makes the rename itself durable; the replacement has already happened, so
// a failure here is not reported.
void SyncDirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY));
    if (fd.Valid()) ::fsync(fd.Get());
}

}  // namespace

bool ReplaceFileContent(const std::string& targetPath, std::string_view content) {
    // A read-only file is not replaced by the rename below, which its
    // directory's permissions alone would allow (and root always).
    struct stat target {};
    if (::stat(targetPath.c_str(), &target) == 0 && !(target.st_mode & S_IWUSR)) return false;
    // A name derived from the target's own lies in the target's directory,
    // which rename needs.
    std::string tempTemplate = targetPath + ".XXXXXX";
    std::vector<char> name(tempTemplate.begin(), tempTemplate.end());
    name.push_back('\0');
    UniqueFd fd(::mkstemp(name.data()));
    if (!fd.Valid()) return false;
    const std::string tempPath(name.data());
    RemoveOnExit guard(tempPath);

    // mkstemp creates 0600; keep the mode the settings file had.
    struct stat old {};
    ::fchmod(fd.Get(), ::stat(targetPath.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);

    if (!WriteAll(fd.Get(), content) || ::fsync(fd.Get()) != 0 || !fd.Close()) return false;
    if (::rename(tempPath.c_str(), targetPath.c_str()) != 0) return false;
    guard.Release();
    SyncDirectoryOf(targetPath);
    return true;
}

}  // namespace vcl
