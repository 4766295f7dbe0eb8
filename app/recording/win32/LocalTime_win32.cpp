#include "app/recording/LocalTime.h"

#include <windows.h>

namespace recording {

namespace {
// FILETIME counts 100 ns from 1601-01-01.
constexpr std::int64_t kUnixEpochAsFileTime = 116'444'736'000'000'000;
}  // namespace

// Through the system's zone rather than the C runtime's, which follows a TZ
// variable when one is set.
CivilTime LocalTime(std::int64_t unixMs) {
    const auto ticks = static_cast<std::uint64_t>(kUnixEpochAsFileTime + (unixMs < 0 ? 0 : unixMs) * 10'000);
    FILETIME file{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    if (!FileTimeToSystemTime(&file, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return UtcTime(unixMs);
    CivilTime t;
    t.year = local.wYear;
    t.month = local.wMonth;
    t.day = local.wDay;
    t.hour = local.wHour;
    t.minute = local.wMinute;
    t.second = local.wSecond;
    t.millisecond = local.wMilliseconds;
    return t;
}

}  // namespace recording
