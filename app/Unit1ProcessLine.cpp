// One received line: the raw-data log, the depth decoding, the offset and
// the depth's display.
#include <string>
#include <string_view>

#include "app/DepthDecoder.h"
#include "app/Unit1.h"
#include "app/textutil.h"
#include "framework/ScopedFlag.h"
#include "hostlink/kelapi.h"

namespace unit1 {

namespace {
// After a dropped depth's line in the raw-data log, with the reason.
std::string_view FilteredMark(spikefilter::Verdict verdict) {
    static const std::string spike = "   [filtered: " + std::string(VerdictText(spikefilter::Verdict::Spike)) + "]";
    static const std::string range =
        "   [filtered: " + std::string(VerdictText(spikefilter::Verdict::OutOfRange)) + "]";
    return verdict == spikefilter::Verdict::OutOfRange ? range : spike;
}
}  // namespace

void TForm1::LogLine(std::string_view line, std::string_view mark) {
    Memo1->Append(line, mark);
    if (Memo1->LineCount() > kMaxLogLines) Memo1->Clear();
}

void TForm1::RecordLine(std::string_view line, std::int64_t at) {
    if (recordingRun_) Recording.Line(line, at);
}

[[gnu::always_inline]] inline void TForm1::SendDepth(const std::string& line, depth::SentenceKind kind,
                                                     std::string_view sentence, double sounder, std::int64_t at,
                                                     std::string_view mark) {
    Edit1->SetText(line);
    const std::optional<double> offset = Offset.For(kind, sentence, sounder);
    const double metres = offset ? sounder + *offset : sounder;
    // Recorded before the host call, which may dispatch lines of its own.
    if (recordingRun_) Recording.LineAndDepth({at, metres, sounder, offset, mark, line});
    hostlink::Kel.kelSetDepth(metres);
    Watch.DepthSent();
    Title.Set(metres, offset, Units, ShallowDepth(metres));
    SetCaptionMaker(Title);
    DepthShown();
}

void TForm1::ProcessLine(const std::string& line) {
    // Every line is recorded in the order it came, also one that comes
    // during an outer call: its time is taken first.
    const std::int64_t at = recordingRun_ ? recording::Recorder::NowUnixMs() : 0;
    // A line that arrives while an outer call dispatches messages is logged only.
    if (Processing) {
        RecordLine(line, at);
        LogLine(line);
        return;
    }
    const vcl::ScopedFlag processing(Processing);

    const std::string_view sentence = depth::SentenceOf(line);
    const depth::SentenceKind kind = Watch.Decodable() ? depth::ClassifySentence(sentence) : depth::SentenceKind::None;
    if (kind == depth::SentenceKind::None) {
        RecordLine(line, at);
        LogLine(line);
    } else {
        const double sounder =
            kind == depth::SentenceKind::DBT ? depth::DecodeDbt(sentence) : depth::DecodeDpt(sentence);
        const spikefilter::Verdict verdict = FilterOn ? Filter.Take(sounder) : spikefilter::Verdict::Kept;
        if (spikefilter::Sent(verdict)) {
            LogLine(line);
            SendDepth(line, kind, sentence, sounder, at, FilterOn ? spikefilter::VerdictText(verdict) : "");
        } else {
            RecordLine(line, at);
            // Shown as the last depth sentence too: it came, it was not sent.
            LogLine(line, FilteredMark(verdict));
            Edit1->SetText(line);
        }
    }
    vcl::Application->ProcessMessages();
}

}  // namespace unit1
