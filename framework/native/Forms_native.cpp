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

void TApplication::CreateFormWindows(TForm&) {}

void TApplication::ProcessMessages() {
    CheckSynchronize();
    native::RunProcessMessagesHook();
}

void TApplication::Run() {
    while (!terminated_) ProcessMessages();
    DestroyMainForm();
}

}  // namespace vcl
