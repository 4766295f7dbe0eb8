#include "framework/DeferredDisplay.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "framework/Timer.h"

namespace vcl {
namespace {

std::vector<DeferredDisplay*> waiting;

// Never freed: it must outlive every window, and the platform's timer table
// may go before any static of this file at exit.
TTimer& DelayTimer() {
    static TTimer* const timer = [] {
        auto* made = new TTimer(nullptr);
        made->SetInterval(kMaxDelayMs);
        made->OnTimer = [](TObject*) { ShowPendingDisplays(); };
        return made;
    }();
    return *timer;
}

}  // namespace

void ShowLater(DeferredDisplay& display) {
    if (std::find(waiting.begin(), waiting.end(), &display) == waiting.end()) waiting.push_back(&display);
    DelayTimer().SetEnabled(true);
}

void Forget(DeferredDisplay& display) { std::erase(waiting, &display); }

void ShowPendingDisplays() {
    DelayTimer().SetEnabled(false);
    // Showing one may make another wait again (a resized label, say).
    const std::vector<DeferredDisplay*> now = std::exchange(waiting, {});
    std::exception_ptr failure;
    for (DeferredDisplay* display : now) {
        try {
            display->Show();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace vcl
