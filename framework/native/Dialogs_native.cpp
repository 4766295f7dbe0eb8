#include "framework/Dialogs.h"
#include "framework/Forms.h"
#include "framework/Synchronize.h"
#include "framework/native/NativeUi.h"

namespace vcl::native {

std::vector<ShownMessage>& ShownMessages() {
    static std::vector<ShownMessage> messages;
    return messages;
}

namespace {
// Set by tests only; empty in every other run.
std::function<void()> modalLoopHook;
std::function<void()> processMessagesHook;

void Show(ShownMessage::Kind kind, std::string text) {
    if (Application->EndingSession()) return;
    ShownMessages().push_back({kind, std::move(text), Application->Title()});
    // A real box pumps messages while it is open.
    CheckSynchronize();
    if (auto hook = modalLoopHook) hook();
}
}  // namespace

void SetModalLoopHook(std::function<void()> hook) { modalLoopHook = std::move(hook); }
void SetProcessMessagesHook(std::function<void()> hook) { processMessagesHook = std::move(hook); }
void RunProcessMessagesHook() {
    if (!processMessagesHook) return;
    const auto hook = processMessagesHook;  // a copy, so that the hook may replace itself
    hook();
}

}  // namespace vcl::native

namespace vcl {

void ShowMessage(const std::string& text) { native::Show(native::ShownMessage::Info, text); }

void ShowErrorMessage(const std::string& message) {
    std::string text = message;
    if (text.empty() || text.back() != '.') text += '.';
    native::Show(native::ShownMessage::Error, std::move(text));
}

}  // namespace vcl
