#include "framework/win32/FormWindow.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "framework/ShownText.h"
#include "framework/win32/WindowPeer.h"

namespace vcl::win32 {
namespace {

constexpr const char* kFormProperty = "Bathyra.Form";

// The form's C++ class name without its namespace, as the window class name.
std::string FormClassName(const TForm& form) {
    const char* mangled = typeid(form).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                          &std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}

void RegisterFormClass(const std::string& name, WNDPROC procedure) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExA(instance, name.c_str(), &existing)) return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "MAINICON");
    if (!wc.hIcon) wc.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    // The caption's and the taskbar's small icon from its own image, not shrunk from the large one.
    wc.hIconSm = static_cast<HICON>(LoadImageA(instance, "MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR | LR_SHARED));
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = name.c_str();
    if (!RegisterClassExA(&wc)) throw Exception("Error creating window class");
}

// The caption buttons follow BorderIcons as far as the border style has them:
// dialogs and tool windows offer no minimise or maximise button.
DWORD IconStyleOf(const TForm& form) {
    const TBorderIcons& icons = form.BorderIcons;
    if (!icons.Contains(TBorderIcon::biSystemMenu)) return 0;
    DWORD style = WS_SYSMENU;
    const bool boxes = form.BorderStyle == TBorderStyle::bsSingle || form.BorderStyle == TBorderStyle::bsSizeable;
    if (boxes && icons.Contains(TBorderIcon::biMinimize)) style |= WS_MINIMIZEBOX;
    if (boxes && icons.Contains(TBorderIcon::biMaximize)) style |= WS_MAXIMIZEBOX;
    return style;
}

DWORD WindowStyleOf(const TForm& form) {
    switch (form.BorderStyle) {
    case TBorderStyle::bsNone:
        return WS_POPUP | WS_CLIPCHILDREN;
    case TBorderStyle::bsSingle:
    case TBorderStyle::bsToolWindow:
        return WS_OVERLAPPED | WS_CAPTION | IconStyleOf(form) | WS_CLIPCHILDREN;
    case TBorderStyle::bsDialog:
        return WS_POPUP | WS_CAPTION | IconStyleOf(form) | DS_MODALFRAME | WS_CLIPCHILDREN;
    case TBorderStyle::bsSizeable:
    case TBorderStyle::bsSizeToolWin:
        break;
    }
    return WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | IconStyleOf(form) | WS_CLIPCHILDREN;
}

DWORD ExStyleOf(const TForm& form) {
    DWORD exStyle = 0;
    switch (form.BorderStyle) {
    case TBorderStyle::bsDialog:
        exStyle = WS_EX_DLGMODALFRAME;
        break;
    case TBorderStyle::bsToolWindow:
    case TBorderStyle::bsSizeToolWin:
        exStyle = WS_EX_TOOLWINDOW;
        break;
    default:
        break;
    }
    const TBorderIcons& icons = form.BorderIcons;
    const bool noBoxes = !(IconStyleOf(form) & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    if (icons.Contains(TBorderIcon::biSystemMenu) && icons.Contains(TBorderIcon::biHelp) && noBoxes)
        exStyle |= WS_EX_CONTEXTHELP;
    if (form.FormStyle == TFormStyle::fsStayOnTop) exStyle |= WS_EX_TOPMOST;
    return exStyle;
}

}  // namespace

FormPeer::FormPeer(TForm& form) : form_(form) {
    const std::string className = FormClassName(form);
    RegisterFormClass(className, &FormPeer::WindowProc);
    const TRect& r = form.Bounds();
    shown_ = ShownText(form.Caption());
    HWND window = CreateWindowExA(ExStyleOf(form), className.c_str(), shown_.c_str(), WindowStyleOf(form), r.Left,
                                  r.Top, r.Width, r.Height, nullptr, nullptr, GetModuleHandleA(nullptr), this);
    if (!window) throw Exception("Error creating window");
    window_.Reset(window);
}

FormPeer::~FormPeer() {
    Forget(*this);
    // From here on the window's messages no longer reach the (departed) form.
    if (HWND window = window_.Get()) RemovePropA(window, kFormProperty);
}

LRESULT CALLBACK FormPeer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE)
        SetPropA(window, kFormProperty, reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    auto* peer = static_cast<FormPeer*>(GetPropA(window, kFormProperty));
    if (!peer || peer->form_.Destroying()) return DefWindowProcA(window, message, wParam, lParam);
    try {
        return peer->OnMessage(window, message, wParam, lParam);
    } catch (...) {
        // No error of any kind may unwind through the system's frames.
        Application->ShowCurrentException("a window procedure");
        return 0;
    }
}

LRESULT FormPeer::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) TakeWindowSize(window, wParam == SIZE_MAXIMIZED);
        return 0;
    case WM_MOVE:
        TakeWindowPosition(window);
        return 0;
    case WM_CLOSE:
        Close(window);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;  // nothing to ask the user: the settings are saved at the end
    case WM_ENDSESSION:
        // The system ends the process soon after this returns, without the
        // form's normal destruction, so its shut-down runs here. Inside a
        // port worker's synchronised call (a handler dispatching messages)
        // the port's close waits until that call has returned: the close
        // waits for the workers, and that worker waits for the call. The
        // host's switch-off and the settings do not wait; should the system
        // end the process first, it closes the port with it.
        if (wParam && &form_ == Application->MainForm()) {
            Application->EndSession();
            PostQuitMessage(0);
        }
        return 0;
    case WM_POWERBROADCAST:
        form_.PowerBroadcast(wParam);
        return TRUE;
    case WM_DEVICECHANGE:
        form_.DeviceChange(wParam);
        return TRUE;
    case WM_ACTIVATE:
        if (Activate(window, wParam)) return 0;
        break;
    default: {
        LRESULT result = 0;
        if (RouteParentMessage(window, message, wParam, lParam, result)) return result;
        break;
    }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void FormPeer::TakeWindowSize(HWND window, bool maximized) {
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    TRect bounds = form_.Bounds();
    // A maximised window keeps its restored position in the model.
    if (!maximized && !IsZoomed(window)) {
        bounds.Left = outer.left;
        bounds.Top = outer.top;
    }
    bounds.Width = outer.right - outer.left;
    bounds.Height = outer.bottom - outer.top;
    form_.SetFrameSize({bounds.Width - client.right, bounds.Height - client.bottom});
    form_.BoundsFromPlatform(bounds);
    form_.Realign();
}

// Only a restored window's position is taken, so that a saved position is
// never the minimised or maximised one.
void FormPeer::TakeWindowPosition(HWND window) {
    if (IsIconic(window) || IsZoomed(window)) return;
    RECT outer{};
    GetWindowRect(window, &outer);
    TRect bounds = form_.Bounds();
    bounds.Left = outer.left;
    bounds.Top = outer.top;
    form_.BoundsFromPlatform(bounds);
}

void FormPeer::Close(HWND window) {
    if (&form_ != Application->MainForm()) {
        ShowWindow(window, SW_HIDE);
        return;
    }
    // The loop ends; Run destroys the form afterwards.
    Application->Terminate();
    PostQuitMessage(0);
}

// Keeps the focused control across deactivation, as a dialog does; the first
// activation focuses the first control in tab order.
bool FormPeer::Activate(HWND window, WPARAM wParam) {
    if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(window, focus)) focus_ = focus;
        return false;
    }
    if (HIWORD(wParam)) return false;  // activated while minimised
    HWND target = focus_;
    if (!target || !IsWindow(target) || !IsChild(window, target) || !IsWindowVisible(target))
        target = GetNextDlgTabItem(window, nullptr, FALSE);
    if (!target) return false;
    SetFocus(target);
    return true;
}

void FormPeer::TextChanged() { ShowLater(*this); }

void FormPeer::Show() {
    // The title is told of every depth, also of one that reads as the last:
    // the same text again would still repaint the caption.
    std::string text = ShownText(form_.Caption());
    if (text == shown_) return;
    SetWindowTextA(Handle(), text.c_str());
    shown_ = std::move(text);
}

void FormPeer::BoundsChanged() {
    HWND window = Handle();
    const TRect& r = form_.Bounds();
    if (!IsIconic(window) && !IsZoomed(window)) {
        SetWindowPos(window, nullptr, r.Left, r.Top, r.Width, r.Height, SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    // Minimised or maximised: the move applies to the restored placement,
    // which is kept in work-area coordinates.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(window, &placement);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& normal = placement.rcNormalPosition;
    const int width = IsZoomed(window) ? normal.right - normal.left : r.Width;
    const int height = IsZoomed(window) ? normal.bottom - normal.top : r.Height;
    const int left = r.Left - (monitor.rcWork.left - monitor.rcMonitor.left);
    const int top = r.Top - (monitor.rcWork.top - monitor.rcMonitor.top);
    placement.rcNormalPosition = {left, top, left + width, top + height};
    SetWindowPlacement(window, &placement);
}

void FormPeer::VisibleChanged() { ShowWindow(Handle(), form_.Visible() ? SW_SHOW : SW_HIDE); }

}  // namespace vcl::win32
