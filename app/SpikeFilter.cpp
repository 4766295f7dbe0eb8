#include "app/SpikeFilter.h"

#include <charconv>
#include <cmath>

#include "app/textutil.h"

namespace spikefilter {

namespace {

struct Edges {
    double lower;
    double upper;
};

// Beyond these a reading is a spike against `median` (see Limits);
// `shallower` is 1 / (1 + 2 x share).
[[gnu::always_inline]] inline Edges EdgesAround(double median, const Limits& limits, double shallower) {
    return {std::min(median - limits.metres, median * shallower),
            median + std::max(limits.metres, limits.share * median)};
}

// The middle of `n` depths (the upper one of an even count), by an insertion
// sort of a copy: for the first readings of a history and for readings
// dropped in a row.
double MedianOf(const double* depths, int n) {
    std::array<double, kMaxReadings> sorted;  // only the first n are read
    for (int k = 0; k < n; ++k) {
        int i = k;
        for (; i > 0 && sorted[i - 1] > depths[k]; --i) sorted[i] = sorted[i - 1];
        sorted[i] = depths[k];
    }
    return sorted[n / 2];
}

// The middle of five by minimums and maximums alone: the lower of the first
// two pairs' minimums lies below three others and the higher of their
// maximums above three, so neither is the middle, which is then the middle
// of the two left and the fifth.
[[gnu::always_inline]] inline double MedianOfFive(const std::array<double, kWindow>& d) {
    static_assert(kWindow == 5);
    const double low = std::max(std::min(d[0], d[1]), std::min(d[2], d[3]));
    const double high = std::min(std::max(d[0], d[1]), std::max(d[2], d[3]));
    return std::max(std::min(low, high), std::min(std::max(low, high), d[4]));
}

// Whether `n` readings tell of one bottom: none of them a spike against their own median.
bool Agree(const double* depths, int n, const Limits& limits, double shallower) {
    const Edges edges = EdgesAround(MedianOf(depths, n), limits, shallower);
    for (int k = 0; k < n; ++k)
        if (depths[k] < edges.lower || depths[k] > edges.upper) return false;
    return true;
}

std::string NumberText(double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// One limit's text: the default when blank; the number when it reads and
// lies within [low, high] (and is whole, if asked); else the default, and
// the problem grows by a sentence naming the key and the text.
double LimitFromText(std::string_view key, std::string_view text, double def, double low, double high, bool whole,
                     std::string_view what, std::string& problem) {
    if (textutil::IsBlank(text)) return def;
    double value = 0;
    if (textutil::ReadDecimal(text, value) && value >= low && value <= high && (!whole || value == std::floor(value)))
        return value;
    if (!problem.empty()) problem += ' ';
    problem += std::string(key) + " \"" + std::string(text) + "\" is not " + std::string(what) + " from " +
               NumberText(low) + " to " + NumberText(high) + ": " + NumberText(def) + " is used.";
    return def;
}

}  // namespace

Settings LimitsFromSettings(const Lookup& read) {
    // Below 5 % the sounder's own noise (1.8 % and 6 cm) comes near; above
    // 500 % nothing but a code would be deep enough to drop. A distance
    // beyond 1000 m is a typing slip.
    constexpr double kLowestPercent = 5;
    constexpr double kHighestPercent = 500;
    constexpr double kFarthestMetres = 1000;
    const Limits def;
    const double percent = 100 * def.share;
    Settings s;
    s.limits.share = LimitFromText(kShareKey, read(kShareKey, NumberText(percent)), percent, kLowestPercent,
                                   kHighestPercent, false, "a percentage", s.problem) /
                     100;
    s.limits.metres = LimitFromText(kDistanceKey, read(kDistanceKey, NumberText(def.metres)), def.metres, 0,
                                    kFarthestMetres, false, "a distance in metres", s.problem);
    s.limits.readings = int(LimitFromText(kReadingsKey, read(kReadingsKey, NumberText(def.readings)), def.readings, 2,
                                          kMaxReadings, true, "a whole number", s.problem));
    return s;
}

void SpikeFilter::SetLimits(const Limits& limits) {
    limits_ = limits;
    limits_.readings = std::clamp(limits.readings, 2, kMaxReadings);
    shallowerReadings_ = ShallowerReadings(limits_.readings);
    shallowerFactor_ = 1 / (1 + 2 * limits_.share);
    Reset();
}

void SpikeFilter::Reset() {
    count_ = 0;
    next_ = 0;
    runCount_ = 0;
    judgedFrom_ = kFirstJudged;
    SetEdges();
}

Verdict SpikeFilter::OffRange(double metres) {
    if (metres == depth::kNoDepth) return Verdict::Kept;
    ++counts_.outOfRange;
    return Verdict::OutOfRange;
}

Verdict SpikeFilter::Beyond(double metres) {
    if (runCount_ == kMaxReadings) {
        std::copy(run_.begin() + 1, run_.end(), run_.begin());
        --runCount_;
    }
    run_[runCount_++] = metres;
    const int needed = metres < lower_ ? shallowerReadings_ : limits_.readings;
    if (runCount_ < needed || !Agree(run_.data() + runCount_ - needed, needed, limits_, shallowerFactor_)) {
        ++counts_.spikes;
        return Verdict::Spike;
    }
    // The agreeing readings are the bottom now; what the window cannot hold
    // of them is the oldest.
    count_ = 0;
    next_ = 0;
    for (int k = runCount_ - std::min(needed, kWindow); k < runCount_; ++k) Remember(run_[k]);
    judgedFrom_ = std::min(count_, kFirstJudged);
    runCount_ = 0;
    SetEdges();
    return Verdict::NewBottom;
}

void SpikeFilter::Keep(double metres) {
    runCount_ = 0;
    Remember(metres);
    // A full window, the usual case, is judged whatever judgedFrom_ says.
    if (count_ < kWindow) return SetEdges();
    const Edges edges = EdgesAround(MedianOfFive(ring_), limits_, shallowerFactor_);
    lower_ = edges.lower;
    upper_ = edges.upper;
}

void SpikeFilter::SetEdges() {
    if (count_ < judgedFrom_) {
        lower_ = -kNone;
        upper_ = kNone;
        return;
    }
    // Until the window is full (the first readings, a new bottom) the ring
    // holds its depths from the start.
    const double median = count_ == kWindow ? MedianOfFive(ring_) : MedianOf(ring_.data(), count_);
    const Edges edges = EdgesAround(median, limits_, shallowerFactor_);
    lower_ = edges.lower;
    upper_ = edges.upper;
}

}  // namespace spikefilter
