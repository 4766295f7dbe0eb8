// What arrives on the line: counts for the status line, the cause named in
// the stale mark, the optional checksum check, and the hunt for the baud
// rate when the Config page says "Auto".
#include "app/ControlIds.h"
#include "app/Unit1.h"
#include "framework/Timer.h"

namespace unit1 {

namespace {

constexpr const char* kVerifyChecksumsKey = "Verify Checksums";
constexpr std::uint32_t kHuntInterval = 250;     // milliseconds
constexpr std::uint64_t kStatusInterval = 1000;  // the status line changes at most this often
constexpr int kStatusHeight = 16;                // Arial 9's line and a pixel above and below

commport::cpTBaudRate BaudRateOf(std::uint32_t rate) {
    for (int value = commport::br110; value <= commport::br115200; ++value) {
        const auto baud = static_cast<commport::cpTBaudRate>(value);
        if (commport::BaudRateValue(baud) == rate) return baud;
    }
    return commport::br4800;
}

}  // namespace

void TForm1::CreateLineWatch() {
    // Under the log, the page's whole width: the counts of a run left on for
    // days, and "Auto, trying 115200", still fit.
    LineStatus = new vcl::TLabel(this);
    LineStatus->SetName("LineStatus");
    LineStatus->SetControlId(idLineStatus);
    LineStatus->SetParent(TabSheet3);
    LineStatus->AutoSize = false;
    LineStatus->SetFont({"Arial", 9});  // as Edit1
    LineStatus->SetBounds(0, 0, TabSheet3->Width(), kStatusHeight);
    LineStatus->SetAlign(vcl::TAlign::alBottom);
    LineStatus->SetText("");

    HuntTimer = new vcl::TTimer(this);
    HuntTimer->SetName("HuntTimer");
    HuntTimer->SetInterval(kHuntInterval);
    HuntTimer->OnTimer = [this](vcl::TObject* sender) { HuntTimerTimer(sender); };
    HuntTimer->SetEnabled(true);
}

void TForm1::LoadLineWatchSettings() { VerifyChecksums = IniReadString("System", kVerifyChecksumsKey, "0") == "1"; }

void TForm1::LineWatchStart() {
    LineCounts = {};
    atSilenceStart_ = {};
    silenceAfterDepth_ = Staleness.DepthAt();
    if (baudhunt::IsAuto(cBaud->Text()))
        CommPort1->SetBaudRate(BaudRateOf(Hunt.Begin(vcl::TickCount())));
    else
        Hunt.End();
    ShowLineStatus(vcl::TickCount());
}

void TForm1::HuntByte(std::uint8_t byte) { Hunt.Byte(byte, vcl::TickCount()); }

void TForm1::NoteSilenceStart() {
    if (Staleness.DepthAt() == silenceAfterDepth_) return;
    silenceAfterDepth_ = Staleness.DepthAt();
    atSilenceStart_ = LineCounts;
}

void TForm1::LineCutOff() { LineCounts.cutOff += RxLine.size(); }

// Judged once the line is whole: one tight pass over it costs less than a
// judgement carried along byte by byte.
void TForm1::JudgeLine(const std::string& line) {
    const linestats::Shape shape = linestats::Inspect(line);
    const bool depthLine = depth::ClassifySentence(line) != depth::SentenceKind::None;
    const bool bad = shape.checksum == linestats::Checksum::Bad;
    ++LineCounts.lines;
    LineCounts.sentences += shape.wellFormed;
    LineCounts.badChecksums += bad;
    LineCounts.depthSentences += depthLine;
    refused_ = Hunt.Hunting() || (VerifyChecksums && bad);
    if (Hunt.Active()) Hunt.Line(shape.Readable());
}

void TForm1::HuntTimerTimer(vcl::TObject*) {
    const std::uint64_t now = vcl::TickCount();
    if (!CommPort1->Connected()) Hunt.End();
    if (const auto rate = Hunt.Poll(now)) {
        // Bytes of a line begun at the old rate would end up in the new one.
        RxLine.clear();
        CommPort1->SetBaudRate(BaudRateOf(*rate));
    }
    if (now - statusShownAt_ >= kStatusInterval) ShowLineStatus(now);
}

void TForm1::ShowLineStatus(std::uint64_t now) {
    statusShownAt_ = now;
    std::string text = linestats::StatusText(LineCounts, commport::BaudRateValue(CommPort1->BaudRate()), Hunt.Hunting(),
                                             Hunt.Settled());
    if (text != LineStatus->Text()) LineStatus->SetText(std::move(text));
}

}  // namespace unit1
