#include "framework/FileReplace.h"

#include <windows.h>

#include "framework/win32/FileWrites.h"
#include "framework/win32/WinHandles.h"

namespace vcl {
namespace {

// Deletes the file at `path` when it leaves scope, unless released.
class DeleteOnExit {
public:
    explicit DeleteOnExit(std::string path) : path_(std::move(path)) {}
    ~DeleteOnExit() {
        if (!path_.empty()) DeleteFileA(path_.c_str());
    }
    DeleteOnExit(const DeleteOnExit&) = delete;
    DeleteOnExit& operator=(const DeleteOnExit&) = delete;
    void Release() { path_.clear(); }

private:
    std::string path_;
};

// The directory keeps its trailing separator so that a file in a drive's
// root gives "C:\" (plain "C:" would mean that drive's current directory).
std::string DirectoryOf(const std::string& path) {
    const auto sep = path.find_last_of("\\/");
    return sep == std::string::npos ? std::string(".\\") : path.substr(0, sep + 1);
}

std::string PrefixFor(const std::string& path) {
    const auto sep = path.find_last_of("\\/");
    const std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    return name.empty() ? std::string("tmp") : name.substr(0, 3);
}

}  // namespace

bool ReplaceFileContent(const std::string& targetPath, std::string_view content) {
    // A read-only file is refused up front, as the replacing rename would be
    // on Windows; Wine's rename would replace it.
    const DWORD attributes = GetFileAttributesA(targetPath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
    char tempName[MAX_PATH];
    // GetTempFileNameA creates the file, which is what makes the name unique.
    if (GetTempFileNameA(DirectoryOf(targetPath).c_str(), PrefixFor(targetPath).c_str(), 0, tempName) == 0)
        return false;
    DeleteOnExit guard(tempName);

    win32::UniqueKernelHandle file(
        CreateFileA(tempName, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return false;
    if (!win32::WriteAll(file.Get(), content) || !FlushFileBuffers(file.Get()) || !file.Close()) return false;
    if (!MoveFileExA(tempName, targetPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return false;
    guard.Release();
    return true;
}

}  // namespace vcl
