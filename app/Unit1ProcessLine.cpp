// One received line: the raw-data log, the depth decoding and its display.
#include "app/DepthDecoder.h"
#include "app/Unit1.h"
#include "app/textutil.h"
#include "hostlink/kelapi.h"

namespace unit1 {

namespace {
// Clears Processing on every way out, an error included.
struct ProcessingGuard {
    ProcessingGuard() { Processing = true; }
    ~ProcessingGuard() { Processing = false; }
    ProcessingGuard(const ProcessingGuard&) = delete;
    ProcessingGuard& operator=(const ProcessingGuard&) = delete;
};
}  // namespace

void TForm1::ProcessLine(const std::string& line) {
    Memo1->Append(line);
    if (Memo1->LineCount() > kMaxLogLines) Memo1->Clear();
    // A line that arrives while an outer call dispatches messages is logged only.
    if (Processing) return;
    ProcessingGuard guard;

    const depth::SentenceKind kind = depth::ClassifySentence(line);
    if (kind != depth::SentenceKind::None) {
        Edit1->SetText(line);
        const double metres = kind == depth::SentenceKind::DBT ? depth::DecodeDbt(line) : depth::DecodeDpt(line);
        hostlink::Kel.kelSetDepth(metres);
        SetCaption(std::string(kProgramCaption) + " - Depth = " + textutil::FormatFixed(20, 2, metres) + " m");
    }
    vcl::Application->ProcessMessages();
}

}  // namespace unit1
