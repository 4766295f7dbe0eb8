// Timers of the thread's message queue: every message loop of the main
// thread, modal ones included, dispatches their ticks.
#include <windows.h>

#include <exception>
#include <map>

#include "framework/Forms.h"
#include "framework/Timer.h"

namespace vcl {
namespace {

std::map<UINT_PTR, TTimer*>& Timers() {
    static std::map<UINT_PTR, TTimer*> timers;
    return timers;
}

void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
    const auto it = Timers().find(id);
    if (it == Timers().end()) return;
    // Nothing may leave a callback that the system calls.
    try {
        it->second->Tick();
    } catch (...) {
        Application->ShowCurrentException("a timer");
    }
}

}  // namespace

std::uint64_t TickCount() { return GetTickCount64(); }

std::uintptr_t StartPlatformTimer(TTimer& timer, std::uint32_t milliseconds) {
    const UINT_PTR id = SetTimer(nullptr, 0, milliseconds, TimerProc);
    if (id != 0) Timers()[id] = &timer;
    return id;
}

void StopPlatformTimer(std::uintptr_t id) {
    if (id == 0) return;
    KillTimer(nullptr, id);
    Timers().erase(id);
}

}  // namespace vcl
