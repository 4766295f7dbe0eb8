#pragma once
// The owner's window as the roller's window layer reads it.
#include <windows.h>

#include <cstdint>

namespace winroll::win32 {

inline HWND AsWindow(std::uintptr_t handle) { return reinterpret_cast<HWND>(handle); }

// In screen coordinates; its width is the window's whole width.
inline RECT WindowRectOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

}  // namespace winroll::win32
