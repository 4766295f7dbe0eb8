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

// Beyond these a reading is a spike against `median` (see Limits).
Edges EdgesAround(double median, const Limits& limits) {
    return {std::min(median - limits.metres, median / (1 + 2 * limits.share)),
            median + std::max(limits.metres, limits.share * median)};
}

// The middle of `n` depths (the upper one of an even count), by an insertion
// sort of a copy: only readings dropped in a row come here.
double MedianOf(const double* depths, int n) {
    std::array<double, kMaxReadings> sorted{};
    for (int k = 0; k < n; ++k) {
        int i = k;
        for (; i > 0 && sorted[i - 1] > depths[k]; --i) sorted[i] = sorted[i - 1];
        sorted[i] = depths[k];
    }
    return sorted[n / 2];
}

// Whether `n` readings tell of one bottom: none of them a spike against their own median.
bool Agree(const double* depths, int n, const Limits& limits) {
    const Edges edges = EdgesAround(MedianOf(depths, n), limits);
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

std::string_view VerdictText(Verdict verdict) {
    switch (verdict) {
    case Verdict::Kept: return "kept";
    case Verdict::NewBottom: return "new bottom";
    case Verdict::OutOfRange: return "out of range";
    case Verdict::Spike: return "spike";
    }
    return "?";
}

Settings LimitsFromSettings(const Lookup& read) {
    // Below 5 % the sounder's own noise (2 % at most) comes near; above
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
    const int needed = metres < sorted_[count_ / 2] ? shallowerReadings_ : limits_.readings;
    if (runCount_ < needed || !Agree(run_.data() + runCount_ - needed, needed, limits_)) {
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
    SetEdges();
}

void SpikeFilter::Remember(double metres) {
    // The new depth takes the place of the oldest in the sorted copy (or a
    // new one at its end) and slides from there to its own.
    int i = count_;
    if (count_ < kWindow) {
        ++count_;
    } else {
        i = 0;
        while (i + 1 < kWindow && sorted_[i] != ring_[next_]) ++i;
    }
    for (; i > 0 && sorted_[i - 1] > metres; --i) sorted_[i] = sorted_[i - 1];
    for (; i + 1 < count_ && sorted_[i + 1] < metres; ++i) sorted_[i] = sorted_[i + 1];
    sorted_[i] = metres;
    ring_[next_] = metres;
    next_ = next_ + 1 == kWindow ? 0 : next_ + 1;
}

void SpikeFilter::SetEdges() {
    if (count_ < judgedFrom_) {
        lower_ = -kNone;
        upper_ = kNone;
        return;
    }
    const Edges edges = EdgesAround(sorted_[count_ / 2], limits_);
    lower_ = edges.lower;
    upper_ = edges.upper;
}

}  // namespace spikefilter
