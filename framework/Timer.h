#pragma once
// A timer that runs its handler on the main thread, and the clock it keeps.
//
// Thread contract: main thread only. OnTimer runs from a message loop (a
// modal one included), about every Interval milliseconds while the timer is
// enabled. A tick that comes due while the handler still runs, from inside
// a nested message loop, is dropped rather than run inside it.
//
// Whatever the handler lets escape is shown in the framework's error box.
// The timer keeps ticking while that box is open (a stale mark goes on
// counting underneath it), but a failure meanwhile is dropped: a handler
// that fails at every tick would otherwise open a box inside the last one's
// modal loop each interval. Once the box is closed, the next failure shows.
#include <cstdint>
#include <memory>

#include "framework/Classes.h"

namespace vcl {

// Milliseconds since an arbitrary start; never goes back. The native build's
// clock stands still until a test moves it (native/NativeClock.h).
std::uint64_t TickCount();

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    std::uint32_t Interval() const { return interval_; }
    void SetInterval(std::uint32_t milliseconds);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    TNotifyEvent OnTimer;

    // Called by the platform layer when the interval has passed.
    void Tick();

private:
    void Rearm();
    void ShowTickError();

    std::uint32_t interval_ = 1000;
    bool enabled_ = false;
    bool ticking_ = false;
    bool errorShown_ = false;  // the box of a failed tick is open
    // The error box's modal loop may end the program and free the timer.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
    std::uintptr_t platformTimer_ = 0;  // 0 while not armed
};

// The platform layer: starts a repeating timer that calls timer.Tick(), and
// stops it again.
std::uintptr_t StartPlatformTimer(TTimer& timer, std::uint32_t milliseconds);
void StopPlatformTimer(std::uintptr_t id);

}  // namespace vcl
