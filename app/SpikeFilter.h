#pragma once
// Drops the depths that are no bottom before they reach the host: codes out
// of any depth's range, and spikes, readings far from the bottom just
// measured (a doubled echo, a lost bottom, a fish, the wake's bubbles). A
// reading is judged against the median of the latest depths kept; readings
// in a row that agree on another bottom are taken as that bottom.
//
// A shoal is real until proven otherwise: a reading shallower than the
// median needs a much bigger jump to be a spike, and fewer readings to be
// the new bottom, than a deeper one. A shoal dropped puts a boat aground; a
// deep spike sent only draws a wrong sounding.
//
// It judges each depth as the sounder sent it, in metres, before any
// transducer offset: an offset moves every reading alike and is no part of a
// jump. The program runs it only when the settings file switches it on.
//
// Thread contract: main thread only. No clock is read and nothing is
// allocated per depth: it runs for every depth line.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "app/DepthDecoder.h"

namespace spikefilter {

// The deepest water there is, the Challenger Deep, is about 10,935 m. A
// depth beyond this, or below 0, is a code and not a bottom, such as the
// 99999.9 m or thousands of kilometres that stand for "no bottom".
inline constexpr double kDeepestMetres = 11000.0;
// The median of five outvotes two wild readings in a row and lags a sloping
// bottom by two readings: on the simulated passage's steepest slope (about
// 1 m a reading over the shelf edge at 40 m) that lag comes to 3.3 m, 9 % of
// the depth, far inside the limits. A longer window lags and costs more.
inline constexpr int kWindow = 5;
// A median of three outvotes one wild reading; until the history holds
// three depths, as at a run's start, nothing is called a spike.
inline constexpr int kFirstJudged = 3;
// Room for the readings in a row that make a new bottom.
inline constexpr int kMaxReadings = 9;

// Numbers from the recorded logs (tests/data/realworld-depth-sentences.nmea)
// and the sounder simulator, whose noise (1 cm plus 0.3 % of the depth,
// clipped at three sigma) sets two readings of one bottom 6 cm plus 1.8 %
// apart at most, and whose passage over 200 seeds never comes within half
// of these limits.
struct Limits {
    // A reading deeper than the median is a spike when it is more than this
    // share of the median deeper, and more than `metres` deeper as well.
    // 50 %: a doubled echo, the commonest deep spike, reads 100 % deeper; the
    // largest step between real readings in the logs is 26 % (B&G Zeus2:
    // 5.3 then 6.7 m), and on the passage's steepest legs a reading lies at
    // most 21 % beyond the median.
    double share = 0.5;
    // 2 m: in shallow water a share is a few decimetres, no more than the
    // sounder's tenth-metre steps and the boat's heave. Real readings in the
    // logs step by up to 1.5 m (Hakefjord: 15.1 then 13.6 m); a doubled
    // echo in the harbour's 4.5 m still lies 4.5 m beyond.
    double metres = 2.0;
    // Deeper readings in a row that agree and make a new bottom. 3: the
    // majority of the window, after which its median would have moved there
    // anyway; a real drop-off (a quay wall, a channel's edge) costs two
    // readings, two seconds at one reading a second.
    int readings = 3;
};
// A reading shallower than the median is a spike only when the median is
// more than 1 + 2 x share times the reading (with 50 %: the reading is less
// than half the median), and `metres` shallower as well. A fish, weed or
// bubbles answer from well above the bottom, at half its depth or less; a
// real bottom rises by a smaller ratio at a time: 24 % in the logs (B&G
// Zeus2: 6.7 then 5.4 m), 22 % on the passage's steepest rise.
// Shallower readings in a row that make a new bottom: half the deeper ones,
// rounded up, and at least two, so that one reading never outvotes the
// history; by default a real shoal costs one reading.
constexpr int ShallowerReadings(int readings) { return std::max(2, (readings + 1) / 2); }

enum class Verdict {
    Kept,        // sent
    NewBottom,   // sent: readings in a row agreed on another bottom, now the history
    OutOfRange,  // dropped: below 0, beyond kDeepestMetres, NaN or infinite
    Spike,       // dropped
};
constexpr bool Sent(Verdict verdict) { return verdict == Verdict::Kept || verdict == Verdict::NewBottom; }
// For the raw-data log's mark and the CSV; inline, as every depth's row names one.
constexpr std::string_view VerdictText(Verdict verdict) {
    switch (verdict) {
    case Verdict::Kept:
        return "kept";
    case Verdict::NewBottom:
        return "new bottom";
    case Verdict::OutOfRange:
        return "out of range";
    case Verdict::Spike:
        return "spike";
    }
    return "?";
}

struct Counters {
    std::uint64_t outOfRange = 0;
    std::uint64_t spikes = 0;
    std::uint64_t Filtered() const { return outOfRange + spikes; }
};

// Keys of the settings file's [System] section.
inline constexpr std::string_view kSwitchKey = "Spike Filter";      // "1" is on, anything else off
inline constexpr std::string_view kShareKey = "Spike Share";        // Limits::share, in percent
inline constexpr std::string_view kDistanceKey = "Spike Distance";  // Limits::metres
inline constexpr std::string_view kReadingsKey = "Spike Readings";  // Limits::readings

struct Settings {
    Limits limits;
    std::string problem;  // empty when every text is good; else the status line's message
};
// One key's text from the settings file, or `def` when the file has none.
using Lookup = std::function<std::string(std::string_view key, std::string_view def)>;
// The limits from their keys' texts: a number with a point or a comma as
// decimal separator, blanks around it allowed.
// A blank text is the default; so is a bad one, which the problem names.
Settings LimitsFromSettings(const Lookup& read);

class SpikeFilter {
public:
    explicit SpikeFilter(const Limits& limits = {}) { SetLimits(limits); }

    // Readings are clamped to 2..kMaxReadings. The history is forgotten: it
    // was judged by the old limits.
    void SetLimits(const Limits& limits);
    const Limits& GetLimits() const { return limits_; }

    // One depth as the sounder sent it. The no-depth value is no reading: it
    // is kept and touches nothing. The usual depth, in range and between the
    // edges, costs four comparisons, a place in the history and its median.
    Verdict Take(double metres) {
        if (!(metres >= 0 && metres <= kDeepestMetres)) return OffRange(metres);  // a NaN fails
        if (metres < lower_ || metres > upper_) return Beyond(metres);
        Keep(metres);
        return Verdict::Kept;
    }

    // Forgets the history (at Start, Stop and any break in the input: what
    // came before a break would judge new readings by old water). The counts
    // stay: they are the run's.
    void Reset();

    const Counters& Counts() const { return counts_; }
    std::uint64_t Filtered() const { return counts_.Filtered(); }
    void ClearCounts() { counts_ = {}; }

private:
    Verdict OffRange(double metres);
    Verdict Beyond(double metres);
    void Keep(double metres);
    void Remember(double metres) {
        ring_[next_] = metres;
        next_ = next_ + 1 == kWindow ? 0 : next_ + 1;
        count_ += count_ < kWindow;
    }
    void SetEdges();

    static constexpr double kNone = std::numeric_limits<double>::infinity();

    Limits limits_;
    int shallowerReadings_ = 2;
    double shallowerFactor_ = 0.5;  // 1 / (1 + 2 x share)
    // The latest depths kept, in arrival order; the oldest at next_ once full.
    std::array<double, kWindow> ring_{};
    int count_ = 0;
    int next_ = 0;
    int judgedFrom_ = kFirstJudged;  // depths the history needs before it judges
    // The readings dropped as spikes since the last one kept, latest last.
    std::array<double, kMaxReadings> run_{};
    int runCount_ = 0;
    // A depth outside these is a spike or a new bottom; ±infinity while nothing is judged.
    double lower_ = -kNone;
    double upper_ = kNone;
    Counters counts_;
};

}  // namespace spikefilter
