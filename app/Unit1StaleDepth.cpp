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

std::uint64_t StaleDepth::RunSilence(std::uint64_t now) const {
    const std::uint64_t since = std::max(depthAt_.value_or(0), runAt_.value_or(now));
    return now > since ? now - since : 0;
}

int StaleDepth::Due(bool unreadable) const {
    return unreadable ? std::min(thresholdSeconds_, kUnreadableStaleSeconds) : thresholdSeconds_;
}

std::optional<std::string> StaleDepth::Tick(bool running, std::uint64_t now, std::string_view title, bool unreadable) {
    if (!running) {
        runAt_.reset();
        return std::nullopt;
    }
    if (!runAt_) runAt_ = now;
    if (thresholdSeconds_ == 0) return std::nullopt;
    const std::uint64_t silent = now - depthAt_.value_or(*runAt_);
    const int due = Due(unreadable);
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
    const std::uint64_t now = vcl::TickCount();
    Watch.NoteSilenceStart(Staleness.DepthAt());
    const bool unreadable = Watch.PlainlyUnreadable(RxLine);
    auto title = Staleness.Tick(CommPort1->Connected(), now, Caption(), unreadable);
    if (!title) return;
    // A mark for a depth older than the run names no cause until the run
    // itself has been silent that long: its counts are all there is to judge.
    const bool judged = Staleness.RunSilence(now) >= std::uint64_t(Staleness.Due(unreadable)) * 1000;
    const linestats::Cause cause = judged ? Watch.SilenceCause() : linestats::Cause::None;
    causeShown_ = Staleness.Marked() ? cause : linestats::Cause::None;
    SetCaption(linestats::WithCause(std::move(*title), cause));
}

void TForm1::DepthShown() { Staleness.DepthShown(vcl::TickCount()); }

}  // namespace unit1
