#include "app/Unit1StaleDepth.h"

#include <charconv>

#include "app/Unit1.h"
#include "framework/Timer.h"

namespace unit1 {

namespace {
constexpr std::string_view kMarkStart = " (no data for ";
}  // namespace

int StaleSecondsFromText(std::string_view text) {
    int seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || seconds < 0 ||
        seconds > kMaxStaleSeconds)
        return kDefaultStaleSeconds;
    return seconds;
}

void StaleDepth::DepthShown(std::uint64_t now) {
    depthAt_ = now;
    marked_ = false;
}

std::optional<std::string> StaleDepth::Tick(bool running, std::uint64_t now, std::string_view title) {
    if (!running) {
        runAt_.reset();
        return std::nullopt;
    }
    if (!runAt_) runAt_ = now;
    if (thresholdSeconds_ == 0) return std::nullopt;
    const std::uint64_t silent = now - depthAt_.value_or(*runAt_);
    if (silent < std::uint64_t(thresholdSeconds_) * 1000) return std::nullopt;
    // Built on the title as it stands, less the mark an earlier tick added:
    // something else may have changed the title meanwhile (Stop ends the
    // shallow alarm's mark), and a remembered title would bring that back.
    std::string_view fresh = title;
    if (marked_) fresh = fresh.substr(0, fresh.rfind(kMarkStart));
    marked_ = true;
    std::string marked(fresh);
    return marked.append(kMarkStart).append(std::to_string(silent / 1000)).append(" s)");
}

void TForm1::StaleTimerTimer(vcl::TObject*) {
    NoteSilenceStart();
    if (auto title = Staleness.Tick(CommPort1->Connected(), vcl::TickCount(), Caption()))
        SetCaption(linestats::WithCause(std::move(*title), SilenceCause()));
}

void TForm1::DepthShown() { Staleness.DepthShown(vcl::TickCount()); }

}  // namespace unit1
