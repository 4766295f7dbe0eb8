#include "app/BaudHunt.h"

#include <utility>

namespace baudhunt {

bool IsAuto(std::string_view text) {
    constexpr std::string_view kAuto = "auto";
    if (text.size() != kAuto.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((text[i] | 0x20) != kAuto[i]) return false;
    return true;
}

std::uint32_t BaudHunt::Begin(std::uint64_t now) {
    index_ = kOrder.size() - 1;
    return Next(now);
}

std::uint32_t BaudHunt::Next(std::uint64_t now) {
    index_ = (index_ + 1) % kOrder.size();
    phase_ = Phase::Trying;
    Break(now);
    return Rate();
}

void BaudHunt::Break(std::uint64_t now) {
    if (phase_ == Phase::Trying) {
        firstByte_.reset();
        lastByte_ = now;
        sawLineEnd_ = false;
        readableRun_ = unreadable_ = 0;
    }
    sinceLineEnd_ = 0;
    firstLine_ = true;
}

void BaudHunt::Byte(std::uint8_t byte, std::uint64_t now) {
    if (phase_ == Phase::Off) return;
    if (!firstByte_) firstByte_ = now;
    lastByte_ = now;
    if (byte == 13 || byte == 10) {
        sinceLineEnd_ = 0;
        sawLineEnd_ = true;
    } else {
        ++sinceLineEnd_;
    }
}

void BaudHunt::Line(bool readable) {
    if (phase_ == Phase::Off) return;
    const bool first = std::exchange(firstLine_, false);
    if (readable) {
        ++readableRun_;
        if (phase_ == Phase::Settled) {
            unreadable_ = 0;
        } else if (readableRun_ >= 2) {
            phase_ = Phase::Settled;
            unreadable_ = 0;
        }
        return;
    }
    readableRun_ = 0;
    if (!first) ++unreadable_;
}

std::optional<std::uint32_t> BaudHunt::Poll(std::uint64_t now) {
    switch (phase_) {
    case Phase::Off:
        return std::nullopt;
    case Phase::Settled:
        // Silence is no reason to hunt: the sounder may be off or the cable
        // out. Unreadable data is: the sounder has been set to another rate.
        if (unreadable_ >= kUnreadableLines || sinceLineEnd_ >= kRunOn) return Next(now);
        return std::nullopt;
    case Phase::Trying:
        break;
    }
    const std::uint64_t extra = readableRun_ > 0 ? kOneMore : 0;
    if (now - lastByte_ >= kSilence + extra) return Next(now);
    if (!firstByte_) return std::nullopt;
    const std::uint64_t seen = now - *firstByte_;
    // A second of data: at the right rate a line has ended by then (the one
    // under way when the rate was set, at least), and none was unreadable.
    if (seen >= kJudge && (!sawLineEnd_ || unreadable_ > 0 || sinceLineEnd_ >= kRunOn)) return Next(now);
    if (seen >= kGiveUp + extra) return Next(now);
    return std::nullopt;
}

}  // namespace baudhunt
