#include "app/Unit1StaleDepth.h"

#include <algorithm>
#include <charconv>
#include <utility>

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

std::optional<std::string> StaleDepth::Tick(bool running, std::uint64_t now, std::string_view title, bool unreadable) {
    if (!running) {
        runAt_.reset();
        return std::nullopt;
    }
    if (!runAt_) runAt_ = now;
    if (thresholdSeconds_ == 0) return std::nullopt;
    const std::uint64_t silent = now - depthAt_.value_or(*runAt_);
    const int due = unreadable ? std::min(thresholdSeconds_, kUnreadableStaleSeconds) : thresholdSeconds_;
    // Built on the title as it stands, less the mark an earlier tick added:
    // something else may have changed the title meanwhile (Stop ends the
    // shallow alarm's mark), and a remembered title would bring that back.
    std::string_view fresh = title;
    if (marked_) fresh = fresh.substr(0, fresh.rfind(kMarkStart));
    if (silent < std::uint64_t(due) * 1000) {
        if (!std::exchange(marked_, false)) return std::nullopt;
        return std::string(fresh);
    }
    marked_ = true;
    std::string marked(fresh);
    return marked.append(kMarkStart).append(std::to_string(silent / 1000)).append(" s)");
}

void TForm1::StaleTimerTimer(vcl::TObject*) {
    NoteSilenceStart();
    const linestats::Cause cause = SilenceCause();
    const bool unreadable = linestats::PlainlyUnreadable(atSilenceStart_, LineCounts);
    if (auto title = Staleness.Tick(CommPort1->Connected(), vcl::TickCount(), Caption(), unreadable))
        SetCaption(linestats::WithCause(std::move(*title), cause));
}

void TForm1::DepthShown() { Staleness.DepthShown(vcl::TickCount()); }

}  // namespace unit1
