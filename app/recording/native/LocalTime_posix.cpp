/*
 * Turns Unix milliseconds into local civil time through localtime_r, or UTC where that fails.
 */
#include "app/recording/LocalTime.h"

#include <ctime>

namespace recording {

CivilTime LocalTime(std::int64_t unixMs) {
    // Rounds down before 1970 too, so the millisecond stays 0 to 999: -1 gives second -1 and
    // millisecond 999.
    const std::time_t seconds = static_cast<std::time_t>(unixMs >= 0 ? unixMs / 1000 : (unixMs - 999) / 1000);
    std::tm tm{};
    if (!::localtime_r(&seconds, &tm)) return UtcTime(unixMs);
    CivilTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.millisecond = static_cast<int>(unixMs - static_cast<std::int64_t>(seconds) * 1000);
    return t;
}

}  // namespace recording
