#include "framework/Attention.h"
#include "framework/Timer.h"
#include "framework/native/NativeAttention.h"

namespace vcl {

namespace native {
std::vector<AttentionCall>& AttentionCalls() {
    static std::vector<AttentionCall> calls;
    return calls;
}
}  // namespace native

void FlashForm(const TForm&, bool flashing) {
    native::AttentionCalls().push_back(
        {flashing ? native::AttentionCall::FlashOn : native::AttentionCall::FlashOff, TickCount()});
}

void PlayWarningSound() { native::AttentionCalls().push_back({native::AttentionCall::Sound, TickCount()}); }

}  // namespace vcl
