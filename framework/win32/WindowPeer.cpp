#include "framework/win32/WindowPeer.h"

#include "framework/Forms.h"
#include "framework/ScopedFlag.h"
#include "framework/ShownText.h"

namespace vcl::win32 {
namespace {

constexpr const char* kPeerProperty = "Bathyra.Peer";

}  // namespace

WindowPeer::WindowPeer(TControl& control, HWND window) : control_(control), window_(window) {
    SetPropA(window, kPeerProperty, this);
}

WindowPeer::~WindowPeer() {
    Forget(*this);
    HWND window = window_.Get();
    // A parent destroyed first has taken this window with it; the handle may
    // even have been reused, so only a window still carrying this peer goes.
    if (!IsWindow(window) || GetPropA(window, kPeerProperty) != this) {
        window_.Release();
        return;
    }
    RemovePropA(window, kPeerProperty);
}

WindowPeer* PeerOf(HWND window) { return window ? static_cast<WindowPeer*>(GetPropA(window, kPeerProperty)) : nullptr; }

void WindowPeer::TextChanged() { ShowLater(*this); }

void WindowPeer::Show() {
    const ScopedFlag showing(showingText_);
    SetWindowTextA(Handle(), ShownText(control_.Text(), control_.Origin).c_str());
}

void WindowPeer::BoundsChanged() {
    const TRect& r = control_.Bounds();
    SetWindowPos(Handle(), nullptr, r.Left, r.Top, r.Width, r.Height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowPeer::VisibleChanged() { ShowWindow(Handle(), control_.Visible() ? SW_SHOWNA : SW_HIDE); }

HWND CreateControlWindow(TControl& control, HWND parent, const char* windowClass, DWORD style, DWORD exStyle,
                         HFONT font) {
    style |= WS_CHILD;
    if (control.Visible()) style |= WS_VISIBLE;
    if (control.TabStop()) style |= WS_TABSTOP;
    const TRect& r = control.Bounds();
    HWND window =
        CreateWindowExA(exStyle, windowClass, ShownText(control.Text(), control.Origin).c_str(), style, r.Left, r.Top,
                        r.Width, r.Height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.ControlId())),
                        GetModuleHandleA(nullptr), nullptr);
    if (!window) throw Exception("Error creating window");
    if (font) SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return window;
}

void FocusDialogControl(HWND target) {
    if (!target) return;
    if (SendMessageA(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageA(target, EM_SETSEL, 0, -1);
    SetFocus(target);
}

void MoveDialogFocus(HWND window, WPARAM wParam, LPARAM lParam) {
    HWND root = GetAncestor(window, GA_ROOT);
    if (LOWORD(lParam)) {
        FocusDialogControl(reinterpret_cast<HWND>(wParam));
        return;
    }
    HWND focus = GetFocus();
    if (focus && focus != root && !IsChild(root, focus)) return;
    FocusDialogControl(GetNextDlgTabItem(root, focus == root ? nullptr : focus, wParam != 0));
}

bool RouteParentMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    try {
        switch (message) {
        case WM_COMMAND:
            if (WindowPeer* peer = PeerOf(reinterpret_cast<HWND>(lParam))) {
                peer->Command(HIWORD(wParam));
                result = 0;
                return true;
            }
            return false;
        case WM_NOTIFY: {
            const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
            WindowPeer* peer = PeerOf(header.hwndFrom);
            return peer && peer->Notify(header, result);
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORLISTBOX:
            if (WindowPeer* peer = PeerOf(reinterpret_cast<HWND>(lParam))) {
                if (HBRUSH brush = peer->CtlColor(message, reinterpret_cast<HDC>(wParam))) {
                    result = reinterpret_cast<LRESULT>(brush);
                    return true;
                }
            }
            return false;
        case WM_NEXTDLGCTL:
            // A multi-line edit asks its parent to move on when Tab is pressed in it.
            MoveDialogFocus(window, wParam, lParam);
            result = 0;
            return true;
        default:
            return false;
        }
    } catch (...) {
        // No error of any kind may unwind through the system's frames.
        Application->ShowCurrentException("a window procedure");
        result = 0;
        return true;
    }
}

}  // namespace vcl::win32
