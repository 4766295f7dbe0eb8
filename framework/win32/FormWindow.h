#pragma once
// The top-level window of a form: it mirrors the form's caption, bounds and
// visibility, reports the user's moves and resizes back to the model, and
// owns the fonts of the form's controls.
//
// Thread contract: main thread only.
#include <windows.h>

#include <string>

#include "framework/Forms.h"
#include "framework/DeferredDisplay.h"
#include "framework/win32/FontCache.h"
#include "framework/win32/WinHandles.h"

namespace vcl::win32 {

class FormPeer : public ControlPeer, public DeferredDisplay {
public:
    // Creates the form's window, hidden, at the form's bounds; its class is
    // named after the form's C++ class (TForm1 for unit1::TForm1).
    explicit FormPeer(TForm& form);
    ~FormPeer() override;
    FormPeer(const FormPeer&) = delete;
    FormPeer& operator=(const FormPeer&) = delete;

    HWND Handle() const { return window_.Get(); }
    FontCache& Fonts() { return fonts_; }

    // Takes the real frame and client size into the model and realigns it.
    void TakeWindowSize(HWND window, bool maximized);

    void TextChanged() override;  // shown later, see DeferredDisplay
    void Show() override;
    void BoundsChanged() override;
    void VisibleChanged() override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void TakeWindowPosition(HWND window);
    void Close(HWND window);
    bool Activate(HWND window, WPARAM wParam);

    TForm& form_;
    std::string shown_;     // the title the window was last given
    HWND focus_ = nullptr;  // the control to refocus when the form is activated again
    FontCache fonts_;
    UniqueWindow window_;  // declared last: destroyed before the fonts it uses
};

}  // namespace vcl::win32
