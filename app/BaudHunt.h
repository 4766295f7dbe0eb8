#pragma once
// Finds a sounder's baud rate while the port stays open: tries each rate in
// turn, holds it until it has seen enough to judge, and settles on the first
// at which two lines in a row are readable: well-formed sentences, and when
// checksums are checked, with right or no checksums. Settled, it stays there until the line turns unreadable
// again, and then hunts on from the next rate. Portable: the caller feeds it
// what arrives and the clock (milliseconds), and applies the rates it asks for.
//
// Thread contract: main thread only.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/LineStats.h"

namespace baudhunt {

// 4800 first: NMEA 0183's own rate, which nearly every sounder speaks out of
// the box. 38400 next: the high-speed variant (NMEA 0183-HS) of multiplexers,
// AIS and newer instruments. Then 9600, the commonest rate a user sets on a
// sounder or a USB gateway, and 115200, that of gateways that merge several
// talkers. 19200 and 57600 are rarely met on boats and come last.
inline constexpr std::array<std::uint32_t, 6> kOrder{4800, 38400, 9600, 115200, 19200, 57600};

// "Auto" in any letter case.
bool IsAuto(std::string_view text);

class BaudHunt {
public:
    // How long a rate is held (milliseconds), see Poll.
    static constexpr std::uint64_t kJudge = 1000;    // data enough to judge
    static constexpr std::uint64_t kSilence = 1500;  // no byte at all
    static constexpr std::uint64_t kGiveUp = 3000;   // data, but never two readable lines
    static constexpr std::uint64_t kOneMore = 1500;  // after one readable line, wait this much longer
    static constexpr std::uint64_t kRunOn = 2 * linestats::kMaxLine;  // bytes without a line end: no sentence
    static constexpr int kUnreadableLines = 3;       // settled: unreadable lines in a row to hunt again

    // A run with "Auto" begins: the rate to set first.
    std::uint32_t Begin(std::uint64_t now);
    // The run ends, or its rate is fixed.
    void End() { phase_ = Phase::Off; }

    bool Active() const { return phase_ != Phase::Off; }
    bool Hunting() const { return phase_ == Phase::Trying; }
    bool Settled() const { return phase_ == Phase::Settled; }
    std::uint32_t Rate() const { return kOrder[index_]; }

    // A byte was taken from the port.
    void Byte(std::uint8_t byte, std::uint64_t now);
    // A non-blank line ended; whether it is a readable sentence.
    void Line(bool readable);
    // A break in the input (a reopen, a wake, a rate change): the next line
    // may be the tail of a sentence, and is no evidence, as after Begin. A
    // rate being tried gets its full time again.
    void Break(std::uint64_t now);
    // Now and then (a few times a second): the next rate to set, when the one
    // in use has been judged and found wanting.
    std::optional<std::uint32_t> Poll(std::uint64_t now);

private:
    enum class Phase { Off, Trying, Settled };
    std::uint32_t Next(std::uint64_t now);

    Phase phase_ = Phase::Off;
    std::size_t index_ = 0;
    // At the rate in use:
    std::optional<std::uint64_t> firstByte_;  // first byte seen at
    std::uint64_t lastByte_ = 0;
    std::uint64_t sinceLineEnd_ = 0;  // bytes since the last line end
    bool sawLineEnd_ = false;
    bool firstLine_ = true;  // the next line may have begun before the rate or a break
    int readableRun_ = 0;  // readable lines in a row
    int unreadable_ = 0;   // unreadable lines (the first one not counted)
};

}  // namespace baudhunt
