#include "framework/Forms.h"

#include <utility>

#include "framework/Dialogs.h"
#include "framework/ScopedFlag.h"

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

std::uintptr_t TForm::HandleNeeded() {
    if (!handle_) {
        ScaleToScreen();
        CreateHandle();
    }
    return handle_;
}

void TForm::ScaleToScreen() {
    const int screen = Screen->PixelsPerInch;
    if (screen <= 0 || screen == pixelsPerInch_) return;
    ChangeScale(screen, pixelsPerInch_);
    pixelsPerInch_ = screen;
}

void TForm::ChangeScale(int m, int d) {
    if (!OwnFont()) SetFont(EffectiveFont());
    TWinControl::ChangeScale(m, d);
}

// For a notice from the message loop, where nothing may unwind. The
// handler is a copy: it may reassign its own event.
void TForm::RunNoticeHandler(TNotifyEvent handler, const char* name) {
    if (!handler) return;
    try {
        handler(this);
    } catch (...) {
        Application->ShowCurrentException(name);
    }
}

void TForm::UserInput() { RunNoticeHandler(OnUserInput, "OnUserInput"); }

void TForm::DoCreate() {
    if (!OnCreate) return;
    try {
        OnCreate(this);
    } catch (const std::exception& error) {
        Application->ShowException(error);
    }
}

void TForm::PowerBroadcast(std::uintptr_t event) {
    constexpr std::uintptr_t kSuspend = 0x4, kResumeSuspend = 0x7, kResumeAutomatic = 0x12;
    switch (event) {
    case kSuspend:
        resumedAutomatically_ = false;
        return;
    case kResumeAutomatic:
        resumedAutomatically_ = true;
        break;
    case kResumeSuspend:
        // Follows the automatic notice when the user woke the system: the
        // same wake. Alone, from systems that send only this one.
        if (std::exchange(resumedAutomatically_, false)) return;
        break;
    default:
        return;
    }
    RunNoticeHandler(OnResume, "OnResume");
}

void TForm::DeviceChange(std::uintptr_t event) {
    constexpr std::uintptr_t kNodesChanged = 0x7, kArrival = 0x8000, kRemoveComplete = 0x8004;
    if (event == kNodesChanged || event == kArrival || event == kRemoveComplete)
        RunNoticeHandler(OnDeviceChange, "OnDeviceChange");
}

void TForm::DoDestroy() {
    if (std::exchange(destroyHandled_, true) || !OnDestroy) return;
    try {
        OnDestroy(this);
    } catch (const std::exception& error) {
        Application->ShowException(error);
    }
}

void TApplication::HookMainWindow(const void* owner, TWindowHook hook) { hooks_.emplace_back(owner, std::move(hook)); }

void TApplication::UnhookMainWindow(const void* owner) {
    std::erase_if(hooks_, [owner](const auto& entry) { return entry.first == owner; });
}

bool TApplication::RunMainWindowHooks(TMessage& message) {
    // A hook may unhook itself or others while it runs.
    const auto hooks = hooks_;
    for (const auto& [owner, hook] : hooks)
        if (hook(message)) return true;
    return false;
}

void TApplication::ShowException(const std::exception& error) {
    ShowErrorMessage(error.what());
}

void TApplication::ShowCurrentException(const char* where) {
    try {
        throw;
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowErrorMessage(std::string("Unknown error in ") + where);
    }
}

void TApplication::EndSession() {
    {
        const ScopedFlag ending(endingSession_);
        if (mainForm_) mainForm_->DoDestroy();
    }
    Terminate();
}

void TApplication::DestroyMainForm() {
    if (!mainForm_) return;
    mainForm_->DoDestroy();
    mainForm_.reset();
}

}  // namespace vcl
