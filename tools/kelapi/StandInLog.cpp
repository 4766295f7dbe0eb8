#include "tools/kelapi/StandInLog.h"

#include <charconv>
#include <utility>

namespace kelstandin {
namespace {

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(FileHandle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    FileHandle& operator=(FileHandle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~FileHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

class ExclusiveLock {
public:
    explicit ExclusiveLock(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;
    ~ExclusiveLock() { ReleaseSRWLockExclusive(&lock_); }

private:
    SRWLOCK& lock_;
};

SRWLOCK logLock = SRWLOCK_INIT;

}  // namespace

std::uint64_t MonotonicMicroseconds() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    const auto ticks = static_cast<std::uint64_t>(counter.QuadPart);
    const auto perSecond = static_cast<std::uint64_t>(frequency.QuadPart);
    // Split so that ticks * 1e6 cannot overflow after a long uptime.
    return ticks / perSecond * 1000000 + ticks % perSecond * 1000000 / perSecond;
}

std::string FormatExact(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    return std::string(buffer, result.ptr);
}

std::string PathBesideModule(HMODULE module, const char* fileName) {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetModuleFileNameA(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return fileName;
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const auto slash = path.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + fileName;
}

void AppendLogLine(const std::string& path, std::uint64_t microseconds, std::string_view text) {
    std::string line = std::to_string(microseconds);
    line += ' ';
    line += text;
    line += '\n';

    // Kept open for the process's life, so that logging costs one write per
    // call and does not slow the program under test; each write is visible
    // to readers at once. Append access makes every write land at the
    // current end, whoever else appends.
    static std::string openPath;
    static FileHandle file(INVALID_HANDLE_VALUE);
    ExclusiveLock guard(logLock);
    if (file.Get() == INVALID_HANDLE_VALUE || openPath != path) {
        file = FileHandle(CreateFileA(path.c_str(), FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        openPath = path;
    }
    if (file.Get() == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace kelstandin
