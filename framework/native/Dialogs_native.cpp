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
std::function<void()>& ModalLoopHook() {
    static std::function<void()> hook;
    return hook;
}
std::function<void()>& ProcessMessagesHook() {
    static std::function<void()> hook;
    return hook;
}

void Show(ShownMessage::Kind kind, std::string text) {
    ShownMessages().push_back({kind, std::move(text), Application->Title()});
    // A real box pumps messages while it is open.
    CheckSynchronize();
    if (auto hook = ModalLoopHook()) hook();
}
}  // namespace

void SetModalLoopHook(std::function<void()> hook) { ModalLoopHook() = std::move(hook); }
void SetProcessMessagesHook(std::function<void()> hook) { ProcessMessagesHook() = std::move(hook); }
void RunProcessMessagesHook() {
    if (auto hook = ProcessMessagesHook()) hook();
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
