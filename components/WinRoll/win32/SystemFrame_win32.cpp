#include "components/WinRoll/win32/SystemFrame.h"

#include "framework/win32/WinHandles.h"

namespace winroll::win32 {
namespace {

// From dwmapi.h, which MinGW's import set does not need to provide.
constexpr DWORD kNcRenderingPolicy = 2;  // DWMWA_NCRENDERING_POLICY
enum NcRenderingPolicy : DWORD {
    kUseWindowStyle = 0,  // DWMNCRP_USEWINDOWSTYLE, the default
    kDisabled = 1,        // DWMNCRP_DISABLED
};

using SetWindowAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);

}  // namespace

void SetSystemFrameDrawing(HWND window, bool systemDraws) {
    vcl::win32::LoadedModule dwm("dwmapi.dll");
    if (!dwm.Get()) return;
    const FARPROC address = GetProcAddress(dwm.Get(), "DwmSetWindowAttribute");
    if (!address) return;
    // Through void(*)() because a direct cast from FARPROC trips -Wcast-function-type.
    auto setAttribute = reinterpret_cast<SetWindowAttributeFn>(reinterpret_cast<void (*)()>(address));
    const DWORD policy = systemDraws ? kUseWindowStyle : kDisabled;
    // Fails harmlessly without composition or on a window already gone.
    setAttribute(window, kNcRenderingPolicy, &policy, sizeof policy);
}

}  // namespace winroll::win32
