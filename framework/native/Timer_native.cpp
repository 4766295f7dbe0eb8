// Timers on the tests' clock: nothing ticks until a test advances it.
#include <algorithm>
#include <cstdint>
#include <map>

#include "framework/Timer.h"
#include "framework/native/NativeClock.h"

namespace vcl {
namespace {

struct Armed {
    TTimer* timer;
    std::uint32_t interval;
    std::uint64_t due;
};

std::uint64_t now = 0;
std::uintptr_t nextId = 1;
std::map<std::uintptr_t, Armed>& Timers() {
    static std::map<std::uintptr_t, Armed> timers;
    return timers;
}

}  // namespace

std::uint64_t TickCount() { return now; }

std::uintptr_t StartPlatformTimer(TTimer& timer, std::uint32_t milliseconds) {
    const std::uintptr_t id = nextId++;
    Timers().emplace(id, Armed{&timer, milliseconds, now + milliseconds});
    return id;
}

void StopPlatformTimer(std::uintptr_t id) { Timers().erase(id); }

namespace native {

void AdvanceTime(std::chrono::milliseconds duration) {
    const std::uint64_t end = now + static_cast<std::uint64_t>(duration.count());
    for (;;) {
        // The earliest due timer first; a handler may stop or start timers.
        auto next = Timers().end();
        for (auto it = Timers().begin(); it != Timers().end(); ++it)
            if (it->second.due <= end && (next == Timers().end() || it->second.due < next->second.due)) next = it;
        if (next == Timers().end()) break;
        // A handler may have moved the clock on already (a nested advance).
        now = std::max(now, next->second.due);
        next->second.due += next->second.interval;
        next->second.timer->Tick();
    }
    now = std::max(now, end);
}

}  // namespace native
}  // namespace vcl
