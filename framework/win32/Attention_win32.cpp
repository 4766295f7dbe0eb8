#include <windows.h>

#include "framework/Attention.h"

namespace vcl {

void FlashForm(const TForm& form, bool flashing) {
    HWND window = reinterpret_cast<HWND>(form.Handle());
    if (!window) return;
    FLASHWINFO info{};
    info.cbSize = sizeof info;
    info.hwnd = window;
    // No count and the caret's blink rate: the system flashes until stopped.
    info.dwFlags = flashing ? FLASHW_ALL | FLASHW_TIMER : FLASHW_STOP;
    FlashWindowEx(&info);
}

// The sound the user has chosen for warnings (the "exclamation" event).
void PlayWarningSound() { MessageBeep(MB_ICONWARNING); }

}  // namespace vcl
