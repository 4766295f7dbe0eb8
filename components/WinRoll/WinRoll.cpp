#include "components/WinRoll/WinRoll.h"

namespace winroll {

TWinRoller::TWinRoller(vcl::TComponent* owner) : vcl::TComponent(owner) {
    vcl::Application->HookMainWindow(this, [this](vcl::TMessage& message) { return AppHook(message); });
    try {
        HookOwner();
    } catch (...) {
        // The destructor does not run for a half-built object.
        vcl::Application->UnhookMainWindow(this);
        throw;
    }
}

TWinRoller::~TWinRoller() {
    vcl::Application->UnhookMainWindow(this);
    UnhookOwner();
}

vcl::TForm& TWinRoller::OwnerForm() const { return static_cast<vcl::TForm&>(*Owner()); }

void TWinRoller::HookOwner() {
    auto* form = dynamic_cast<vcl::TForm*>(Owner());
    if (!form) throw EOwnerError("Class of the owner is not a TForm!");
    // A second procedure on top of the roller's own would pass every message
    // on to the roller again, and unhooking would restore only one of them.
    if (FHooked) return;
    FOwnerWnd = form->HandleNeeded();
    if (!InstallWndProc()) throw EOwnerError("The owner's window could not be hooked");
    FHooked = true;
    CalcButtonRect();
}

// A region in force stays in force.
void TWinRoller::UnhookOwner() {
    if (!FHooked) return;
    FHooked = false;
    RestoreWndProc();
}

// Follows the owner's re-created window; every message goes on as before.
bool TWinRoller::AppHook(vcl::TMessage& message) {
    if (message.Msg == WM_ROLLERREHOOK && message.LParam == reinterpret_cast<std::intptr_t>(this)) HookOwner();
    return false;
}

void TWinRoller::CalcButtonRect() {
    const vcl::TForm& form = OwnerForm();
    FButtonRect = winroll::CalcButtonRect(form.BorderStyle, form.BorderIcons, SystemMetrics());
    if (HasMinimizeBox(form.BorderStyle, form.BorderIcons))
        FButtonRect = BesideMinimizeButton(FButtonRect, MinimizeButton());
}

int TWinRoller::RolledHeight() const {
    return winroll::RolledHeight(OwnerForm().BorderStyle, SystemMetrics(), FRemainHeight);
}

void TWinRoller::ApplyRollRegion() { SetRollRegion(WindowWidth(), RolledHeight()); }

void TWinRoller::SetEnabled(bool value) {
    if (value == FEnabled) return;
    FEnabled = value;
    PaintButton();
}

void TWinRoller::SetRemainHeight(int value) {
    if (value == FRemainHeight) return;
    FRemainHeight = value;
    if (FRoller) ApplyRollRegion();
}

void TWinRoller::SetVisible(bool value) {
    if (value == FVisible) return;
    FVisible = value;
    CalcButtonRect();
    if (value) PaintButton();
}

void TWinRoller::SetRoller(bool value) {
    if (!FEnabled || value == FRoller) return;
    FRoller = value;
    if (value) {
        ApplyRollRegion();
        if (OnRoller) OnRoller(this, TRollerMode::rmRolled);
    } else {
        RemoveRollRegion();
        if (OnRoller) OnRoller(this, TRollerMode::rmUnrolled);
        // Two ordinary resizes make the form lay out and repaint what the
        // region hid.
        vcl::TForm& form = OwnerForm();
        const int width = form.Width();
        form.SetWidth(width - 1);
        form.SetWidth(width);
    }
    PaintButton();
}

}  // namespace winroll
