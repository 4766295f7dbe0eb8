#include "app/recording/RecordFiles.h"

#include <windows.h>

#include "framework/win32/FileWrites.h"
#include "framework/win32/WinHandles.h"

namespace recording {

namespace {

// The system's sentence for an error, in the user's language, without its
// closing full stop and line end, as it goes into a sentence of ours.
std::string ErrorText(DWORD code) {
    char text[512];
    DWORD size = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                sizeof text, nullptr);
    while (size > 0 &&
           (text[size - 1] == '\r' || text[size - 1] == '\n' || text[size - 1] == ' ' || text[size - 1] == '.'))
        --size;
    return size > 0 ? std::string(text, size) : "system error " + std::to_string(code);
}

std::wstring Wide(const std::string& ansi) {
    const int size = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), size);
    return wide;
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// From the deepest folder that exists down; a drive is never made. In
// UTF-16, where a separator is always a separator: in a double-byte code
// page a character's second byte may be 0x5C.
DWORD MakeFolders(const std::wstring& folder) {
    if (CreateDirectoryW(folder.c_str(), nullptr)) return ERROR_SUCCESS;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) return IsFolder(folder) ? ERROR_SUCCESS : ERROR_DIRECTORY;
    const std::size_t separator = folder.find_last_of(L"\\/");
    if (error != ERROR_PATH_NOT_FOUND || separator == std::wstring::npos || separator == 0 ||
        folder[separator - 1] == L':')
        return error;
    if (const DWORD parent = MakeFolders(folder.substr(0, separator)); parent != ERROR_SUCCESS) return parent;
    if (CreateDirectoryW(folder.c_str(), nullptr) || IsFolder(folder)) return ERROR_SUCCESS;
    return GetLastError();
}

class Win32File final : public RecordFile {
public:
    explicit Win32File(HANDLE file) : file_(file) {}

    bool Append(std::string_view bytes, std::string& error) override {
        if (vcl::win32::WriteAll(file_.Get(), bytes)) return true;
        error = ErrorText(GetLastError());
        return false;
    }
    // Written through only here: the writer hands its bytes to the system
    // each second, which a crash of the program does not lose; the disk's
    // own cache is flushed once, as the file is done with.
    bool Close(std::string& error) override {
        const bool flushed = FlushFileBuffers(file_.Get()) != 0;
        const DWORD flushError = GetLastError();
        if (!file_.Close()) {
            error = ErrorText(GetLastError());
            return false;
        }
        if (!flushed) error = ErrorText(flushError);
        return flushed;
    }

private:
    vcl::win32::UniqueKernelHandle file_;
};

class Win32Files final : public RecordFiles {
public:
    // A folder's last character decides, not its last byte (see MakeFolders).
    std::string PathIn(const std::string& folder, std::string_view name) const override {
        std::string path = folder;
        const char* const end = path.data() + path.size();
        const char* const last = path.empty() ? end : CharPrevExA(CP_ACP, path.data(), end, 0);
        if (last == end || end - last != 1 || (*last != '\\' && *last != '/')) path += '\\';
        return path.append(name);
    }

    bool MakeFolder(const std::string& folder, std::string& error) override {
        const DWORD code = MakeFolders(Wide(folder));
        if (code == ERROR_SUCCESS) return true;
        error = ErrorText(code);
        return false;
    }

    // Users, and the chart program, may read a file while it grows.
    Created CreateNew(const std::string& path, std::unique_ptr<RecordFile>& file, std::string& error) override {
        const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return Created::Exists;
            error = ErrorText(code);
            return Created::Failed;
        }
        file = std::make_unique<Win32File>(handle);
        return Created::Yes;
    }
};

}  // namespace

std::shared_ptr<RecordFiles> SystemRecordFiles() { return std::make_shared<Win32Files>(); }

}  // namespace recording
