#include "framework/win32/DeferredDisplay.h"

#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace vcl::win32 {
namespace {

std::vector<DeferredDisplay*> waiting;
UINT_PTR timer = 0;

// A thread timer: every message loop of the thread, modal ones included,
// dispatches it.
void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) { ShowPendingDisplays(); }

}  // namespace

void ShowLater(DeferredDisplay& display) {
    if (std::find(waiting.begin(), waiting.end(), &display) == waiting.end()) waiting.push_back(&display);
    if (!timer) timer = SetTimer(nullptr, 0, kMaxDelayMs, OnTimer);
}

void Forget(DeferredDisplay& display) { std::erase(waiting, &display); }

void ShowPendingDisplays() {
    if (timer) {
        KillTimer(nullptr, timer);
        timer = 0;
    }
    // Showing one may make another wait again (a resized label, say).
    const std::vector<DeferredDisplay*> now = std::exchange(waiting, {});
    for (DeferredDisplay* display : now) display->Show();
}

}  // namespace vcl::win32
