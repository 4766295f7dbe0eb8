#include "framework/Timer.h"

#include <utility>

#include "framework/Forms.h"
#include "framework/ScopedFlag.h"

namespace vcl {

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer() { StopPlatformTimer(std::exchange(platformTimer_, 0)); }

void TTimer::SetInterval(std::uint32_t milliseconds) {
    if (interval_ == milliseconds) return;
    interval_ = milliseconds;
    Rearm();
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    Rearm();
}

void TTimer::Rearm() {
    StopPlatformTimer(std::exchange(platformTimer_, 0));
    if (enabled_ && interval_ > 0) platformTimer_ = StartPlatformTimer(*this, interval_);
}

void TTimer::Tick() {
    if (ticking_ || !enabled_) return;
    try {
        ScopedFlag ticking(ticking_);
        // A copy: the handler may reassign its own event.
        if (TNotifyEvent handler = OnTimer) handler(this);
    } catch (...) {
        ShowTickError();
    }
}

void TTimer::ShowTickError() {
    if (errorShown_) return;
    const std::weak_ptr<const bool> alive = alive_;
    errorShown_ = true;
    Application->ShowCurrentException("a timer");
    if (!alive.expired()) errorShown_ = false;
}

}  // namespace vcl
