#include "framework/Forms.h"

#include "framework/Dialogs.h"

namespace vcl {

namespace {
TApplication theApplication;
TScreen theScreen;
}  // namespace

TApplication* Application = &theApplication;
TScreen* Screen = &theScreen;

TForm::TForm(TComponent* owner) : TWinControl(owner) {}

TForm::~TForm() {
    // Components go while the form is still a whole TForm: their windows
    // and hooks refer to the form's.
    MarkDestroying();
    DestroyComponents();
}

void TForm::DoCreate() {
    if (!OnCreate) return;
    try {
        OnCreate(this);
    } catch (const std::exception& error) {
        Application->ShowException(error);
    }
}

void TForm::DoDestroy() {
    if (!OnDestroy) return;
    try {
        OnDestroy(this);
    } catch (const std::exception& error) {
        Application->ShowException(error);
    }
}

void TApplication::ShowException(const std::exception& error) { ShowErrorMessage(error.what()); }

void TApplication::DestroyMainForm() {
    if (!mainForm_) return;
    mainForm_->DoDestroy();
    mainForm_.reset();
}

}  // namespace vcl
