// The framework's message boxes. Owned by no window, so they are centred on
// the screen; task-modal, so the forms cannot be used meanwhile; topmost, so
// a stay-on-top form cannot cover them. Their modal loop dispatches to the
// application window, so synchronised calls keep running while one is open.
#include <windows.h>

#include "framework/Dialogs.h"
#include "framework/Forms.h"

namespace vcl {
namespace {

void Show(const std::string& text, UINT icon) {
    if (Application->EndingSession()) return;
    MessageBoxA(nullptr, text.c_str(), Application->Title().c_str(), MB_OK | MB_TASKMODAL | MB_TOPMOST | icon);
}

}  // namespace

void ShowMessage(const std::string& text) { Show(text, 0); }

void ShowErrorMessage(const std::string& message) {
    std::string text = message;
    if (text.empty() || text.back() != '.') text += '.';
    Show(text, MB_ICONERROR);
}

}  // namespace vcl
