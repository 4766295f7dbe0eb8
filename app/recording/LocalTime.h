#pragma once
// The local zone's calendar time of an instant: what the recording's file
// names and days go by. One source file per platform.
#include <cstdint>

#include "app/recording/RecordFormat.h"

namespace recording {

// Safe on any thread.
CivilTime LocalTime(std::int64_t unixMs);

}  // namespace recording
