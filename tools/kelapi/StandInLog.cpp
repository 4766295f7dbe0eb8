#include "tools/kelapi/StandInLog.h"

#include <charconv>

#include "framework/win32/ModuleFile.h"
#include "framework/win32/WinHandles.h"

namespace kelstandin {
namespace {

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
    return vcl::win32::ModuleDirectory(module) + fileName;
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
    static vcl::win32::UniqueKernelHandle file;
    ExclusiveLock guard(logLock);
    if (!file.Valid() || openPath != path) {
        file = vcl::win32::UniqueKernelHandle(CreateFileA(path.c_str(), FILE_APPEND_DATA,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        openPath = path;
    }
    if (!file.Valid()) return;
    DWORD written = 0;
    WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace kelstandin
