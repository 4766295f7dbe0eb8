// One received line: the raw-data log, the depth decoding and its display.
#include <algorithm>
#include <string_view>

#include "app/DepthDecoder.h"
#include "app/Unit1.h"
#include "app/textutil.h"
#include "framework/ScopedFlag.h"
#include "hostlink/kelapi.h"

namespace unit1 {

namespace {
constexpr std::string_view kCaption = kProgramCaption;
constexpr std::string_view kDepthIs = " - Depth = ";
}  // namespace

void TForm1::ProcessLine(const std::string& line) {
    Memo1->Append(line);
    if (Memo1->LineCount() > kMaxLogLines) Memo1->Clear();
    // A line that arrives while an outer call dispatches messages is logged only.
    if (Processing) return;
    const vcl::ScopedFlag processing(Processing);

    const depth::SentenceKind kind = Watch.Decodable() ? depth::ClassifySentence(line) : depth::SentenceKind::None;
    if (kind != depth::SentenceKind::None) {
        Edit1->SetText(line);
        const double metres = kind == depth::SentenceKind::DBT ? depth::DecodeDbt(line) : depth::DecodeDpt(line);
        hostlink::Kel.kelSetDepth(metres);
        Watch.DepthSent();
        // Built on the stack and handed over as a view: no temporary string per line.
        const bool alarmed = ShallowDepth(metres);
        char caption[kCaption.size() + kDepthIs.size() + depthunits::kMaxDepthText + shallow::kTitleMark.size()];
        char* end = std::copy(kCaption.begin(), kCaption.end(), caption);
        end = std::copy(kDepthIs.begin(), kDepthIs.end(), end);
        end = depthunits::WriteDepth(end, metres, Units);
        if (alarmed) end = std::copy(shallow::kTitleMark.begin(), shallow::kTitleMark.end(), end);
        SetCaption(std::string_view(caption, std::size_t(end - caption)));
        DepthShown();
    }
    vcl::Application->ProcessMessages();
}

}  // namespace unit1
