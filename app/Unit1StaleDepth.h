#pragma once
// The title's mark for a depth that has gone stale: during a run, once no
// depth has followed the one shown for the threshold's seconds, the title
// keeps naming it and adds how long the line has been silent, so that a
// depth measured before a cable came loose is never read as current. The
// age counts from the depth's arrival, across Stop and Start: the title
// keeps the last depth while stopped, and a run started long after it must
// not show it as fresh.
//
// Thread contract: main thread only (the form's timer and ProcessLine).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace unit1 {

inline constexpr int kDefaultStaleSeconds = 10;
// A line that is plainly at a wrong baud rate gets the mark, which names that,
// this soon, when the threshold is longer: no depth can come until the user
// acts, and "Start" with a wrong rate is the commonest first-run mistake.
inline constexpr int kUnreadableStaleSeconds = 3;
// A day: beyond it the mark would never be seen in practice, and the
// milliseconds stay far from any overflow.
inline constexpr int kMaxStaleSeconds = 86400;

// The settings file's text for the threshold: whole seconds from 0 (no mark)
// to kMaxStaleSeconds; anything else gives the default, silently.
int StaleSecondsFromText(std::string_view text);

class StaleDepth {
public:
    int Threshold() const { return thresholdSeconds_; }
    void SetThreshold(int seconds) { thresholdSeconds_ = seconds; }

    // The title has just shown a fresh depth (milliseconds of TickCount).
    void DepthShown(std::uint64_t now);
    std::optional<std::uint64_t> DepthAt() const { return depthAt_; }
    // Start: the run's own silence counts from here, whatever the timer's
    // phase; without it, from the run's first tick.
    void RunStarted(std::uint64_t now) { runAt_ = now; }
    // How long this run has had no depth: since its Start or its last
    // depth, whichever came later. A cause judged over less than the mark's
    // seconds was judged on too little.
    std::uint64_t RunSilence(std::uint64_t now) const;
    // The silence, in seconds, that brings the mark.
    int Due(bool unreadable) const;
    // The title carries the mark.
    bool Marked() const { return marked_; }
    // About once a second, with whether a run is on and the title as it
    // stands: the title to show, or nothing to leave it as it is. Outside a
    // run the title is left alone. A run whose title holds a depth counts
    // from that depth's arrival, so an old one is marked at the run's first
    // tick; one whose title holds none counts from its own first tick.
    // `unreadable`: what came meanwhile is plainly at a wrong baud rate. A
    // mark shown early for that goes again once it is no longer due.
    std::optional<std::string> Tick(bool running, std::uint64_t now, std::string_view title, bool unreadable = false);

private:
    int thresholdSeconds_ = kDefaultStaleSeconds;
    std::optional<std::uint64_t> depthAt_;  // when the depth in the title arrived
    std::optional<std::uint64_t> runAt_;    // the run's Start, or its first tick
    bool marked_ = false;                   // the title carries the mark
};

}  // namespace unit1
