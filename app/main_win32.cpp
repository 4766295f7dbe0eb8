// Program entry: binds the host library, builds the main form and runs the
// message loop until the window closes.
#include <windows.h>

#include "app/Unit1.h"
#include "framework/Dialogs.h"
#include "hostlink/win32/KelapiBinding.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    vcl::Application->Initialize();
    // As the system loader would, refuse to start without the host's library.
    if (auto missing = hostlink::BindKelApi()) {
        vcl::ShowErrorMessage(*missing);
        return 1;
    }
    vcl::Application->CreateForm(unit1::Form1);
    vcl::Application->Run();
    unit1::Form1 = nullptr;
    return 0;
}
