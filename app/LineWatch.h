#pragma once
// What arrives during a run, judged line by line: the counts of the status
// line, the hunt for the baud rate when the Config page says "Auto", the
// refusal of a line that is not to be decoded, and the start of a silence
// whose cause the stale mark names. Portable: the form feeds it each byte
// and line and the breaks in the input, and applies the rates it asks for.
//
// What it judges, it judges only on what arrived under the condition
// judged: a rate change drops the bytes of the old rate (the port purges
// its input) and, like any break, makes the next line no evidence; a run's
// counts start at its Start.
//
// Thread contract: main thread only (line assembly, ProcessLine, the
// form's timers), also from inside a line's message dispatch.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/BaudHunt.h"
#include "app/LineStats.h"

namespace linewatch {

// Milliseconds, steady.
using Clock = std::uint64_t (*)();

class LineWatch {
public:
    explicit LineWatch(Clock clock) : clock_(clock) {}

    // Settings file: a sentence whose checksum is present and wrong is
    // neither decoded nor taken as a sign of the right rate.
    bool VerifyChecksums() const { return verifyChecksums_; }
    void SetVerifyChecksums(bool on) { verifyChecksums_ = on; }

    // A run starts: the counts start again, and the silence with them
    // (`depthAt`: the arrival of the depth the title holds, if any). With
    // `autoRate` the hunt begins and this is the rate to set first;
    // otherwise any hunt ends.
    std::optional<std::uint32_t> Start(bool autoRate, std::optional<std::uint64_t> depthAt);
    // Line assembly took a byte from the port. Inline: it runs for every byte.
    void Byte(std::uint8_t byte, bool lineEnd) {
        ++counts_.bytes;
        counts_.lineEnds += lineEnd;
        if (hunt_.Active()) hunt_.Byte(byte, clock_());
    }
    // Line assembly ended a non-blank line, about to go to ProcessLine.
    void Line(std::string_view line);
    // Whether ProcessLine may decode the line just ended: not while the rate
    // is hunted, nor, when checksums are checked, with a wrong one.
    bool Decodable() const { return !refused_; }
    void DepthSent() { ++counts_.depthsSent; }
    // A break in the input (a pull's reopen, a wake, a rate change): the
    // `cutOff` bytes of the line under way end unjudged, as the start of a
    // sentence, and the next line may be a tail, as after Start.
    void Break(std::size_t cutOff);
    // A few times a second: the next rate to set, when the hunt has judged
    // the one in use. A port no longer connected ends the hunt.
    std::optional<std::uint32_t> Poll(bool connected);

    // The stale timer's tick, with the arrival of the depth in the title: a
    // silence's counts start at the first tick after its last depth (or at
    // Start), so that a depth's road to the host copies none.
    void NoteSilenceStart(std::optional<std::uint64_t> depthAt);
    // The likeliest reason why no depth has come since then.
    linestats::Cause SilenceCause() const { return linestats::LikelyCause(atSilenceStart_, counts_); }
    // `underWay`: the line being assembled.
    bool PlainlyUnreadable(std::string_view underWay) const {
        return linestats::PlainlyUnreadable(atSilenceStart_, counts_, underWay);
    }

    // The status line: the rate in use, the counts, and the cause that the
    // title names, if any.
    std::string StatusText(std::uint32_t rate, linestats::Cause shown) const;

    const linestats::Counts& Counts() const { return counts_; }
    bool Hunting() const { return hunt_.Hunting(); }
    bool Settled() const { return hunt_.Settled(); }

private:
    Clock clock_;
    bool verifyChecksums_ = false;
    linestats::Counts counts_;  // since Start
    baudhunt::BaudHunt hunt_;
    bool refused_ = false;                            // the line just ended is not to be decoded
    linestats::Counts atSilenceStart_;                // counts_ at the first tick after the last depth
    std::optional<std::uint64_t> silenceAfterDepth_;  // that depth's arrival
};

}  // namespace linewatch
