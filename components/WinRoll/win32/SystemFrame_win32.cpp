#include "components/WinRoll/win32/SystemFrame.h"

#include <string>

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

// By its full path in the system folder: a bare name would be searched for
// in the program's folder and the current folder first, where anyone could
// have put a library of that name.
std::string SystemLibraryPath(const char* name) {
    char folder[MAX_PATH];
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return std::string(folder, length) + "\\" + name;
}

}  // namespace

void SetSystemFrameDrawing(HWND window, bool systemDraws) {
    const std::string path = SystemLibraryPath("dwmapi.dll");
    if (path.empty()) return;
    vcl::win32::LoadedModule dwm(path.c_str());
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
