/*
 * Reads the alarm's threshold and switches the alarm on and off. Depth passes on only depths
 * outside the edges; Decide then flips the state, and SetEdges moves the edges to wait for the
 * opposite change.
 */
#include "app/ShallowAlarm.h"

#include "app/DepthDecoder.h"
#include "app/textutil.h"

namespace shallow {

namespace {
std::string Problem(std::string_view text, const char* what) {
    return "The shallow alarm \"" + std::string(text) + "\" " + what +
           ". Enter a depth in metres such as 2.5, or leave it blank (or 0) for no alarm.";
}
}  // namespace

Threshold ThresholdFromText(std::string_view text) {
    if (textutil::IsBlank(text)) return {};
    double metres = 0;
    if (!textutil::ReadDecimal(text, metres)) return {0, Problem(text, "is not a depth in metres")};
    if (metres < 0) return {0, Problem(text, "is below 0 m")};
    if (metres > kMaxThresholdMetres) return {0, Problem(text, "is too deep for a shallow alarm (at most 1000 m)")};
    return {metres, {}};
}

ShallowAlarm::Change ShallowAlarm::Decide(double metres) {
    if (metres == depth::kNoDepth) return Change::None;
    active_ = !active_;
    if (active_) {
        acknowledged_ = false;
        nextSound_ = 0;  // due at once
    }
    SetEdges();
    return active_ ? Change::Raised : Change::Ended;
}

void ShallowAlarm::SetEdges() {
    constexpr double kNone = std::numeric_limits<double>::infinity();
    lower_ = !active_ && threshold_ > 0 ? threshold_ : -kNone;
    upper_ = active_ ? threshold_ + kHysteresisMetres : kNone;
}

bool ShallowAlarm::End() {
    const bool was = active_;
    active_ = false;
    // Without this the upper edge would stay finite, and the next deep reading would raise an
    // alarm.
    SetEdges();
    return was;
}

bool ShallowAlarm::SoundDue(std::uint64_t now) {
    if (!active_ || acknowledged_ || now < nextSound_) return false;
    // Catches up without a burst: one sound, then the interval from now.
    nextSound_ = now + kSoundRepeatMs;
    return true;
}

}  // namespace shallow
