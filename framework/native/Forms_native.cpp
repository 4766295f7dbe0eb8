// Windowless platform layer: forms have no windows, and message dispatch
// only runs the synchronised calls and the tests' stand-in for window messages.
#include "framework/Forms.h"
#include "framework/Synchronize.h"
#include "framework/native/NativeUi.h"

namespace vcl {

void TApplication::Initialize() {
    SetMainThread();
    if (title_.empty()) title_ = "Bathyra";
}

// No windows; the layout is scaled as the window layer would scale it.
void TApplication::CreateFormWindows(TForm& form) { form.HandleNeeded(); }

std::uintptr_t TApplication::Handle() const { return 0; }

void TForm::CreateHandle() {}

// As a window with the form's frame split evenly left and right and the
// caption's share on top would place it.
TPoint TForm::ClientToScreen(TPoint point) const {
    const int side = FrameSize().Width / 2;
    return {Left() + side + point.X, Top() + FrameSize().Height - side + point.Y};
}

void TApplication::ProcessMessages() {
    CheckSynchronize();
    native::RunProcessMessagesHook();
}

void TApplication::Run() {
    while (!terminated_) ProcessMessages();
    DestroyMainForm();
}

}  // namespace vcl
