// Received bytes to lines: CR and LF each end a line; blank lines are skipped.
#include "app/Unit1.h"
#include "app/textutil.h"
#include "framework/ScopedFlag.h"

namespace unit1 {

namespace {
// A data-available call is on the main thread's stack.
bool assembling = false;
}  // namespace

void TForm1::CommPort1DataAvail(vcl::TObject*, std::int32_t Count) {
    if (Count <= 0) return;
    // Entered again from ProcessLine's message dispatch. Taking bytes here
    // would append them to the line the outer call is still processing, and
    // that call would then drop what was left; so they stay in the receive
    // buffer, where the next data-available event finds them.
    if (assembling) return;
    const vcl::ScopedFlag entered(assembling);

    for (std::int32_t i = 0; i < Count; ++i) {
        // The window was closed meanwhile: the port closes with what it holds.
        if (vcl::Application->Terminated()) return;
        const std::int16_t byte = CommPort1->ReadChar();
        if (byte < 0) return;
        AssembleByte(static_cast<std::uint8_t>(byte));
    }
}

void TForm1::AssembleByte(std::uint8_t byte) {
    const bool lineEnd = byte == 13 || byte == 10;
    Watch.Byte(byte, lineEnd);
    if (lineEnd) {
        if (!textutil::IsBlank(RxLine)) {
            Watch.Line(RxLine);
            ProcessLine(RxLine);
        }
        RxLine.clear();
    } else {
        if (RxLine.size() >= kMaxRxLine) RxLine.clear();
        RxLine.push_back(static_cast<char>(byte));
    }
}

}  // namespace unit1
