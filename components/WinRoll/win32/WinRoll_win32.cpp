// The roller on a real window: its window procedure, the window region and
// the mouse tracking of a press on the button.
#include <windows.h>

#include <optional>
#include <utility>

#include "components/WinRoll/WinRoll.h"
#include "components/WinRoll/win32/OwnerWindow.h"
#include "components/WinRoll/win32/SystemFrame.h"
#include "framework/win32/WinHandles.h"

namespace winroll {
namespace {

using win32::AsWindow;
using win32::WindowRectOf;

// The cursor for a sizing border, or null for any other hit-test code.
LPCSTR SizingCursor(WORD hitTest) {
    switch (hitTest) {
    case HTLEFT:
    case HTRIGHT:
        return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM:
        return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        return IDC_SIZENESW;
    default:
        return nullptr;
    }
}

}  // namespace

bool TWinRoller::InstallWndProc() {
    HWND window = AsWindow(FOwnerWnd);
    auto instance = vcl::MakeObjectInstance<&TWinRoller::OwnerWndProc>(this);
    SetLastError(0);
    const LONG_PTR previous = SetWindowLongPtrA(window, GWLP_WNDPROC, static_cast<LONG_PTR>(instance->Procedure()));
    if (previous == 0 && GetLastError() != 0) return false;
    FWndProcInstance = std::move(instance);
    FPrevWndProc = static_cast<std::uintptr_t>(previous);
    win32::SetSystemFrameDrawing(window, false);
    return true;
}

void TWinRoller::RestoreWndProc() {
    HWND window = AsWindow(FOwnerWnd);
    // Both fail on a window that is already destroyed; that is fine.
    SetWindowLongPtrA(window, GWLP_WNDPROC, static_cast<LONG_PTR>(FPrevWndProc));
    if (IsWindow(window)) win32::SetSystemFrameDrawing(window, true);
    FWndProcInstance.reset();
}

CaptionMetrics TWinRoller::SystemMetrics() const {
    CaptionMetrics m;
    m.CxFrame = GetSystemMetrics(SM_CXFRAME);
    m.CyFrame = GetSystemMetrics(SM_CYFRAME);
    m.CxDlgFrame = GetSystemMetrics(SM_CXDLGFRAME);
    m.CyDlgFrame = GetSystemMetrics(SM_CYDLGFRAME);
    m.CxSize = GetSystemMetrics(SM_CXSIZE);
    m.CySize = GetSystemMetrics(SM_CYSIZE);
    m.CxSmSize = GetSystemMetrics(SM_CXSMSIZE);
    m.CySmSize = GetSystemMetrics(SM_CYSMSIZE);
    m.CyCaption = GetSystemMetrics(SM_CYCAPTION);
    m.CySmCaption = GetSystemMetrics(SM_CYSMCAPTION);
    return m;
}

std::optional<RollerRect> TWinRoller::MinimizeButton() const {
    // WM_GETTITLEBARINFOEX and its record (Windows Vista and later); older
    // systems leave the record as it was sent.
    constexpr UINT kGetTitleBarInfoEx = 0x033F;
    constexpr int kMinimize = 2;
    struct TitleBarInfoEx {
        DWORD cbSize;
        RECT rcTitleBar;
        DWORD rgstate[6];
        RECT rgrect[6];
    } info{};
    info.cbSize = sizeof info;
    HWND window = AsWindow(FOwnerWnd);
    SendMessageA(window, kGetTitleBarInfoEx, 0, reinterpret_cast<LPARAM>(&info));
    if (info.rgstate[kMinimize] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN)) return std::nullopt;
    const RECT& m = info.rgrect[kMinimize];
    if (IsRectEmpty(&m)) return std::nullopt;
    const RECT w = WindowRectOf(window);
    return RollerRect{m.left - w.right, m.top - w.top, m.right - w.right, m.bottom - w.top};
}

int TWinRoller::WindowWidth() const {
    const RECT r = WindowRectOf(AsWindow(FOwnerWnd));
    return r.right - r.left;
}

void TWinRoller::SetRollRegion(int width, int height) {
    vcl::win32::UniqueRegion region(CreateRectRgn(0, 0, width, height));
    if (SetWindowRgn(AsWindow(FOwnerWnd), region.Get(), TRUE)) region.Release();  // the window's now
}

void TWinRoller::RemoveRollRegion() {
    const RECT r = WindowRectOf(AsWindow(FOwnerWnd));
    // First a region wholly above the window, so that for a moment nothing
    // shows and the whole window is drawn afresh when the region goes.
    SetRollRegion(r.right - r.left, r.top - r.bottom);
    SetWindowRgn(AsWindow(FOwnerWnd), nullptr, TRUE);
}

void TWinRoller::CallPrevWndProc(vcl::TMessage& m) {
    m.Result = CallWindowProcA(reinterpret_cast<WNDPROC>(FPrevWndProc), AsWindow(FOwnerWnd), m.Msg, m.WParam, m.LParam);
}

bool TWinRoller::HitButton(const vcl::TMessage& message, bool clientCoordinates) const {
    const RECT r = WindowRectOf(AsWindow(FOwnerWnd));
    const vcl::TForm& form = OwnerForm();
    vcl::TPoint p = PointOfLParam(message.LParam);
    if (clientCoordinates) p = form.ClientToScreen(p);
    if (form.FormStyle == vcl::TFormStyle::fsMDIChild) {
        // An MDI child's Left and Top count from the MDI client area.
        POINT origin{0, 0};
        if (const vcl::TForm* main = vcl::Application->MainForm())
            ClientToScreen(AsWindow(main->ClientHandle()), &origin);
        p.X -= form.Left() + origin.x;
        p.Y -= form.Top() + origin.y;
    } else {
        // Not the form's Left and Top: a maximised form keeps its restored
        // position there.
        p.X -= r.left;
        p.Y -= r.top;
    }
    return Contains(ButtonInWindow(FButtonRect, r.right - r.left), p);
}

void TWinRoller::ClickOnCaption(vcl::TMessage& m) {
    // Only where the system says caption: a system button that a too wide
    // rectangle would overlap keeps working.
    if (m.WParam == HTCAPTION && HitButton(m, false)) {
        SendMessageA(AsWindow(FOwnerWnd), WM_ROLLERTRACK, 0, 0);
        // Kept from the previous procedure: a double click would maximise or
        // restore, and a press would start the system's move loop on the
        // caption, which takes the capture and swallows the release.
        m.Result = 1;
        return;
    }
    CallPrevWndProc(m);
    PaintButton();  // the default handling may have redrawn the caption
}

void TWinRoller::ActivateFrame(vcl::TMessage& m) {
    HWND window = AsWindow(FOwnerWnd);
    if (IsIconic(window)) {
        CallPrevWndProc(m);  // a minimised window has no caption of its own to paint
        return;
    }
    // lParam -1: the default procedure changes the caption's state without
    // repainting the frame; the frame is then repainted around the button.
    // Where a system paints anyway, the button covered meanwhile is shown
    // again after one BitBlt.
    m.LParam = -1;
    PaintButtonAfter([&] { CallPrevWndProc(m); });
    SendMessageA(window, WM_NCPAINT, 1, 0);
}

void TWinRoller::TrackPress(vcl::TMessage& m) {
    SetCapture(AsWindow(FOwnerWnd));
    FButtonDown = true;
    FTracking = true;
    if (FEnabled) PaintButton();
    m.Result = 1;
}

void TWinRoller::TrackMove(vcl::TMessage& m) {
    if (!FTracking) {
        CallPrevWndProc(m);
        return;
    }
    const bool on = HitButton(m, true);
    if (on != FButtonDown) {
        FButtonDown = on;
        if (FEnabled) PaintButton();
    }
    m.Result = 1;
}

void TWinRoller::TrackRelease(vcl::TMessage& m) {
    FButtonDown = false;
    if (FTracking) {
        if (HitButton(m, true))
            SetRoller(!FRoller);
        else if (FEnabled)
            PaintButton();
        m.Result = 1;
    } else {
        CallPrevWndProc(m);
    }
    FTracking = false;
    ReleaseCapture();
}

void TWinRoller::OwnerWndProc(vcl::TMessage& m) {
    if (!FVisible) {
        CallPrevWndProc(m);
        return;
    }
    switch (m.Msg) {
    case WM_DESTROY:
        if (!Destroying()) {
            UnhookOwner();
            PostMessageA(AsWindow(vcl::Application->Handle()), WM_ROLLERREHOOK, 0, reinterpret_cast<LPARAM>(this));
        }
        CallPrevWndProc(m);  // the previous procedure is still known
        return;
    case WM_SIZE:
    case WM_SETTINGCHANGE:
    case WM_DISPLAYCHANGE:
        CallPrevWndProc(m);
        CalcButtonRect();
        if (FRoller) ApplyRollRegion();
        return;
    case WM_SETCURSOR:
        if (LPCSTR cursor = SizingCursor(LOWORD(m.LParam))) {
            SetCursor(LoadCursorA(nullptr, cursor));
            m.Result = 1;
            return;
        }
        CallPrevWndProc(m);
        return;
    case WM_NCPAINT:
        PaintFrame(m);
        return;
    case WM_NCACTIVATE:
        ActivateFrame(m);
        return;
    case WM_SETTEXT:
        // The default procedure paints the new title (each depth) over the
        // whole caption at once, without a WM_NCPAINT; no documented way
        // keeps it off the button without hiding the window. See
        // PaintButtonAfter for how long the button stays covered.
        PaintButtonAfter([&] { CallPrevWndProc(m); });
        if (FRoller) PostMessageA(AsWindow(FOwnerWnd), WM_ROLLEREDGE, 0, 0);
        return;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        ClickOnCaption(m);
        return;
    case WM_MOUSEMOVE:
        TrackMove(m);
        return;
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        TrackRelease(m);
        return;
    case WM_ROLLERPAINT:
        PaintButton();
        m.Result = 1;
        return;
    case WM_ROLLEREDGE:
        DrawRolledEdge();
        return;
    case WM_ROLLERTRACK:
        TrackPress(m);
        return;
    default:
        CallPrevWndProc(m);
        return;
    }
}

}  // namespace winroll
