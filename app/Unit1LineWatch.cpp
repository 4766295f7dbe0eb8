// The form's side of what arrives on the line: the status line, the hunt's
// timer and the rates it sets, the breaks in the input, the settings key.
#include "app/ControlIds.h"
#include "app/NetCause.h"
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

void TForm1::LoadLineWatchSettings() { Watch.SetVerifyChecksums(IniReadString("System", kVerifyChecksumsKey, "0") == "1"); }

void TForm1::LineWatchStart(bool autoRate) {
    Staleness.RunStarted(vcl::TickCount());
    causeShown_.clear();
    if (const auto rate = Watch.Start(autoRate, Staleness.DepthAt()))
        CommPort1->SetBaudRate(BaudRateOf(*rate));
    ShowLineStatus(vcl::TickCount());
}

void TForm1::InputBreak() {
    Watch.Break(RxLine.size());
    RxLine.clear();
    // The water after a break is no evidence against the water before it.
    Filter.Reset();
}

void TForm1::HuntTimerTimer(vcl::TObject*) {
    const std::uint64_t now = vcl::TickCount();
    if (const auto rate = Watch.Poll(CommPort1->Connected())) {
        // The port drops what came at the old rate; the line begun at it goes too.
        CommPort1->SetBaudRate(BaudRateOf(*rate));
        InputBreak();
    }
    if (now - statusShownAt_ >= kStatusInterval) ShowLineStatus(now);
}

void TForm1::ShowLineStatus(std::uint64_t now) {
    statusShownAt_ = now;
    const std::string_view cause = Staleness.Marked() ? std::string_view(causeShown_) : std::string_view();
    std::string text;
    if (NetPort1->Connected()) {
        text = Watch.StatusText(NetPort1->Source().Name(), cause);
        // Anyone on the network may send to a listener: two talkers mixing show.
        if (const std::string sender = NetPort1->LastSender(); !sender.empty()) {
            text += ", from " + sender;
            if (const std::uint32_t senders = NetPort1->Senders(); senders > 1)
                text += " (" + std::to_string(senders) + " senders)";
        }
    } else {
        text = Watch.StatusText(Watch.RateLabel(commport::BaudRateValue(CommPort1->BaudRate())), cause);
    }
    AppendFilterStatus(text);
    AppendRecordStatus(text);
    if (text != LineStatus->Text()) LineStatus->SetText(std::move(text));
}

std::string TForm1::SilenceCauseText(linestats::Cause cause) const {
    if (!NetPort1->Connected()) return std::string(linestats::CauseText(cause));
    return netcause::CauseText(cause, NetPort1->Problem(), NetPort1->Source());
}

}  // namespace unit1
