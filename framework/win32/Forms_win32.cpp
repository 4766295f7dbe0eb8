// Win32 platform layer of the application object: the application window
// that wakes the message loop for synchronised calls, the forms' windows and
// the message loop itself.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "framework/DeferredDisplay.h"
#include "framework/Forms.h"
#include "framework/Synchronize.h"
#include "framework/win32/ContainerPeers.h"
#include "framework/win32/ControlPeers.h"
#include "framework/win32/FormWindow.h"
#include "framework/win32/ModuleFile.h"
#include "framework/win32/WinHandles.h"

namespace vcl {
namespace {

constexpr const char* kApplicationClass = "TApplication";
// Posted to the application window by a worker that queued a synchronised call.
constexpr UINT kSynchronizeMessage = WM_APP + 1;

// Message-only, so it is never shown, yet every message loop of the thread
// (modal ones such as MessageBox's included) dispatches to it.
win32::UniqueWindow applicationWindow;

LRESULT CALLBACK ApplicationWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        TMessage hooked{message, wParam, lParam, 0};
        if (Application->RunMainWindowHooks(hooked)) return hooked.Result;
        if (message != kSynchronizeMessage) return DefWindowProcA(window, message, wParam, lParam);
        CheckSynchronize();
    } catch (...) {
        Application->ShowCurrentException("a window procedure");
    }
    return 0;
}

HWND CreateApplicationWindow() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ApplicationWndProc;
    wc.hInstance = instance;
    wc.lpszClassName = kApplicationClass;
    RegisterClassExA(&wc);
    return CreateWindowExA(0, kApplicationClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
}

// The file name without directory and extension.
std::string FileTitle(const std::string& path) {
    const auto slash = path.find_last_of("\\/:");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

HWND MainWindow() {
    TForm* form = Application->MainForm();
    return form ? reinterpret_cast<HWND>(form->Handle()) : nullptr;
}

// Keyboard navigation within the main form: Ctrl+Tab between pages, Tab and
// the arrow keys between controls.
bool PreTranslate(MSG& message) {
    if (win32::HandlePageKey(message)) return true;
    HWND main = MainWindow();
    return main && IsDialogMessageA(main, &message);
}

bool IsPress(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return true;
    default:
        return false;
    }
}

// Presses are seen here, in the queue, because the controls that receive
// them never tell their form.
void ReportPress(const MSG& message) {
    if (!IsPress(message.message)) return;
    TForm* form = Application->MainForm();
    HWND main = MainWindow();
    if (form && main && (message.hwnd == main || IsChild(main, message.hwnd))) form->UserInput();
}

void Dispatch(MSG& message) {
    ReportPress(message);
    if (PreTranslate(message)) return;
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

}  // namespace

void TApplication::Initialize() {
    SetMainThread();
    exeName_ = win32::ModuleFileName(nullptr);
    if (title_.empty()) title_ = FileTitle(exeName_);
    Screen->Width = GetSystemMetrics(SM_CXSCREEN);
    Screen->Height = GetSystemMetrics(SM_CYSCREEN);
    // The manifest makes the process DPI aware before this runs; otherwise
    // the system reports 96 and stretches the window itself.
    {
        win32::WindowDC screen(nullptr);
        if (screen.Get()) Screen->PixelsPerInch = GetDeviceCaps(screen.Get(), LOGPIXELSX);
    }
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES | ICC_TAB_CLASSES;
    InitCommonControlsEx(&controls);
    if (applicationWindow.Get()) return;
    applicationWindow.Reset(CreateApplicationWindow());
    if (HWND window = applicationWindow.Get())
        SetSynchronizeWakeHook([window] { PostMessageA(window, kSynchronizeMessage, 0, 0); });
}

std::uintptr_t TApplication::Handle() const { return reinterpret_cast<std::uintptr_t>(applicationWindow.Get()); }

void TForm::CreateHandle() {
    auto peer = std::make_unique<win32::FormPeer>(*this);
    HWND window = peer->Handle();
    AttachPeer(std::move(peer));
    SetHandle(reinterpret_cast<std::uintptr_t>(window));
}

TPoint TForm::ClientToScreen(TPoint point) const {
    POINT p{point.X, point.Y};
    ::ClientToScreen(reinterpret_cast<HWND>(Handle()), &p);
    return {p.x, p.y};
}

// A component may have made the form's window already, while it was built.
void TApplication::CreateFormWindows(TForm& form) {
    HWND window = reinterpret_cast<HWND>(form.HandleNeeded());
    auto& formPeer = static_cast<win32::FormPeer&>(*form.Peer());
    formPeer.TakeWindowSize(window, false);
    win32::CreateChildWindows(form, window, formPeer.Fonts());
}

void TApplication::ProcessMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Left for Run's loop, which ends on it.
            terminated_ = true;
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        Dispatch(message);
    }
    CheckSynchronize();
}

void TApplication::Run() {
    if (HWND main = MainWindow()) {
        ShowWindow(main, SW_SHOW);
        UpdateWindow(main);
    }
    // The loop ends only on WM_QUIT, so that none is left pending to close
    // a message box that OnDestroy may show.
    if (terminated_) PostQuitMessage(0);
    MSG message;
    for (;;) {
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            // A display's failure is shown like any handler's; it must not end the loop.
            try {
                ShowPendingDisplays();
            } catch (...) {
                ShowCurrentException("showing a window's text");
            }
        }
        if (GetMessageA(&message, nullptr, 0, 0) <= 0) break;
        Dispatch(message);
        if (terminated_) PostQuitMessage(0);
    }
    terminated_ = true;
    DestroyMainForm();
}

}  // namespace vcl
