#pragma once
// The window of one child control, and the routing of the notifications that
// Windows sends to a control's parent back to the control's own peer.
//
// Thread contract: main thread only.
#include <windows.h>

#include "framework/Controls.h"
#include "framework/DeferredDisplay.h"
#include "framework/win32/WinHandles.h"

namespace vcl::win32 {

class WindowPeer : public ControlPeer, public DeferredDisplay {
public:
    // Takes ownership of `window`, made for `control`.
    WindowPeer(TControl& control, HWND window);
    ~WindowPeer() override;
    WindowPeer(const WindowPeer&) = delete;
    WindowPeer& operator=(const WindowPeer&) = delete;

    HWND Handle() const { return window_.Get(); }
    TControl& Control() const { return control_; }

    void TextChanged() override;  // shown later, see DeferredDisplay
    void Show() override;
    void BoundsChanged() override;
    void VisibleChanged() override;

    // WM_COMMAND notification code sent by this control.
    virtual void Command(int /*code*/) {}
    // WM_NOTIFY from this control; true when handled, with the result.
    virtual bool Notify(const NMHDR& /*header*/, LRESULT& /*result*/) { return false; }
    // WM_CTLCOLOR* for this control: the brush, or null for the default.
    virtual HBRUSH CtlColor(UINT /*message*/, HDC /*dc*/) { return nullptr; }

protected:
    // True while Show hands the model's text to the window, whose change
    // notification is then an echo of the program's text, cut at its first
    // NUL byte, and not the user's typing.
    bool ShowingText() const { return showingText_; }

private:
    TControl& control_;
    UniqueWindow window_;
    bool showingText_ = false;
};

// The peer of a window made by this layer, or null.
WindowPeer* PeerOf(HWND window);

// Creates the child window of `control` at its model bounds, with its text,
// dialog identifier, visibility, tab stop and font.
HWND CreateControlWindow(TControl& control, HWND parent, const char* windowClass, DWORD style, DWORD exStyle,
                         HFONT font);

// Handles the messages that every parent window (form or container) routes:
// children's notifications and dialog focus moves. True when handled.
bool RouteParentMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

// Moves the focus as the dialog manager does for WM_NEXTDLGCTL, within the
// top-level window of `window`.
void MoveDialogFocus(HWND window, WPARAM wParam, LPARAM lParam);

// Gives the focus to `target`, selecting an edit's whole text as Tab does.
void FocusDialogControl(HWND target);

}  // namespace vcl::win32
