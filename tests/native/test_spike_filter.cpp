// The spike filter: planted faults among a noisy bottom, the simulator's
// passage, the rules one by one, a reset, and the settings' texts.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "app/DepthDecoder.h"
#include "app/SpikeFilter.h"

namespace {

using spikefilter::Limits;
using spikefilter::SpikeFilter;
using spikefilter::Verdict;
constexpr auto K = Verdict::Kept;
constexpr auto N = Verdict::NewBottom;
constexpr auto O = Verdict::OutOfRange;
constexpr auto S = Verdict::Spike;

std::vector<std::string> Lines(const std::string& name) {
    std::ifstream file(BATHYRA_DATA_DIR "/" + name, std::ios::binary);
    EXPECT_TRUE(file.is_open()) << name;
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

// The depth the decoder hands on for a DBT or DPT line.
double DepthOf(const std::string& line) {
    switch (depth::ClassifySentence(line)) {
    case depth::SentenceKind::DBT:
        return depth::DecodeDbt(line);
    case depth::SentenceKind::DPT:
        return depth::DecodeDpt(line);
    case depth::SentenceKind::None:
        break;
    }
    ADD_FAILURE() << "no depth sentence: " << line;
    return depth::kNoDepth;
}

std::vector<Verdict> Feed(SpikeFilter& filter, const std::vector<double>& depths) {
    std::vector<Verdict> verdicts;
    for (double d : depths) verdicts.push_back(filter.Take(d));
    return verdicts;
}

TEST(SpikeFilterTest, PlantedFaultsAreDroppedAndRealBottomsSent) {
    // A harbour bottom with the simulator's noise; a wild deep reading, a
    // fish, a doubled echo, codes out of range and no-depth lines; a real
    // shoal to 2 m and a real drop-off to 25 m that hold; in deep water a
    // sudden shallower reading, wild readings each way and a lost bottom.
    const std::vector<std::string> lines = Lines("spikes-and-shoal.nmea");
    const std::vector<std::string> expected = Lines("spikes-and-shoal.verdicts");
    ASSERT_EQ(lines.size(), expected.size());
    ASSERT_GT(lines.size(), 40u);
    SpikeFilter filter;
    std::uint64_t dropped = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + lines[i]);
        const Verdict verdict = filter.Take(DepthOf(lines[i]));
        EXPECT_EQ(spikefilter::VerdictText(verdict), expected[i]);
        dropped += !spikefilter::Sent(verdict);
    }
    EXPECT_EQ(filter.Filtered(), dropped);
    EXPECT_EQ(filter.Counts().outOfRange, 3u);
}

TEST(SpikeFilterTest, TheSimulatorsNoisyPassageLosesNoReading) {
    // Harbour, shelf edge, bank and back, with the sounder's own noise: every
    // reading is a real bottom.
    const std::vector<std::string> lines = Lines("sounder-passage.nmea");
    ASSERT_GE(lines.size(), 1200u);
    SpikeFilter filter;
    for (std::size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(filter.Take(DepthOf(lines[i])), K) << "line " << i + 1 << ": " << lines[i];
}

TEST(SpikeFilterTest, EachRuleOnAShortSeries) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Limits five{0.5, 2.0, 5};  // five deeper readings, three shallower
    const Limits nine{0.5, 2.0, 9};
    const struct {
        const char* what;
        Limits limits;
        std::vector<double> depths;
        std::vector<Verdict> verdicts;
    } cases[] = {
        {"the first three readings are not judged", {}, {45, 4.5, 4.5, 4.5, 45}, {K, K, K, K, S}},
        {"the range's ends", {}, {0, 11000, 11000.1, -0.01, nan, inf, -inf, 1e7}, {K, K, O, O, O, O, O, O}},
        {"no depth is no reading", {}, {4.5, 4.5, -777, -777, 45, 4.5, 45}, {K, K, K, K, K, K, S}},
        // Shallow water: the distance decides; deep water: the share.
        {"the distance", {}, {1, 1, 1, 2.9, 3.1}, {K, K, K, K, S}},
        {"the share, deeper", {}, {100, 100, 100, 149, 151}, {K, K, K, K, S}},
        {"twice the share, shallower", {}, {100, 100, 100, 51, 49}, {K, K, K, K, S}},
        {"three deeper in a row", {}, {4.5, 4.5, 4.5, 25, 25, 25, 25}, {K, K, K, S, S, N, K}},
        // The new bottom judges at once, though it holds only two readings.
        {"two shallower in a row", {}, {4.5, 4.5, 4.5, 1, 1, 45, 1}, {K, K, K, S, N, S, K}},
        {"only the agreeing readings make the bottom", {}, {4.5, 4.5, 4.5, 60, 120, 1, 1, 1}, {K, K, K, S, S, S, N, K}},
        // Deepening at 0.6 m a reading, where the distance decides: the
        // median two readings behind is 1.2 m short, one further behind 2.4 m.
        {"the median follows a slope",
         {},
         {1, 1.6, 2.2, 2.8, 3.4, 4, 4.6, 5.2, 5.8, 6.4, 7},
         {K, K, K, K, K, K, K, K, K, K, K}},
        {"a kept reading breaks the run", {}, {4.5, 4.5, 4.5, 25, 25, 4.5, 25, 25, 25}, {K, K, K, S, S, K, S, S, N}},
        // Each within the limits of the three's median, 31 m.
        {"agreeing is not being equal", {}, {4.5, 4.5, 4.5, 20, 31, 32}, {K, K, K, S, S, N}},
        {"wild readings never agree", {}, {4.5, 4.5, 4.5, 25, 60, 120, 0, 4.5}, {K, K, K, S, S, S, S, K}},
        {"five deeper", five, {4.5, 4.5, 4.5, 25, 25, 25, 25, 25}, {K, K, K, S, S, S, S, N}},
        {"three shallower", five, {4.5, 4.5, 4.5, 1, 1, 1}, {K, K, K, S, S, N}},
        {"a run longer than its room",
         nine,
         {4.5, 4.5, 4.5, 60, 120, 60, 120, 60, 120, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25},
         {K, K, K, S, S, S, S, S, S, S, S, S, S, S, S, S, S, N, K}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SpikeFilter filter(c.limits);
        EXPECT_EQ(Feed(filter, c.depths), c.verdicts);
    }
}

TEST(SpikeFilterTest, ResetForgetsTheHistoryButNotTheCounts) {
    SpikeFilter filter;
    ASSERT_EQ(Feed(filter, {4.5, 4.5, 4.5, 45, 25, 25}), (std::vector<Verdict>{K, K, K, S, S, S}));
    filter.Reset();
    // Unjudged again: the old water would call these spikes.
    EXPECT_EQ(Feed(filter, {25, 25, 25, 4.5}), (std::vector<Verdict>{K, K, K, S}));
    EXPECT_EQ(filter.Filtered(), 4u);
    filter.ClearCounts();
    EXPECT_EQ(filter.Filtered(), 0u);
}

TEST(SpikeFilterSettingsTest, TextsGiveLimitsOrTheDefaultsAndAProblem) {
    using Texts = std::map<std::string, std::string, std::less<>>;
    const struct {
        Texts texts;  // a key not here is not in the file
        double share;
        double metres;
        int readings;
        std::vector<const char*> problems;  // parts of the message
    } cases[] = {
        {{}, 0.5, 2, 3, {}},
        {{{"Spike Share", "30"}, {"Spike Distance", "1,5"}, {"Spike Readings", " 4 "}}, 0.3, 1.5, 4, {}},
        {{{"Spike Share", " 12.5 "}, {"Spike Distance", "0"}, {"Spike Readings", "9"}}, 0.125, 0, 9, {}},
        {{{"Spike Share", "5"}, {"Spike Distance", "1000"}, {"Spike Readings", "2,0"}}, 0.05, 1000, 2, {}},
        {{{"Spike Share", ""}, {"Spike Distance", "  "}}, 0.5, 2, 3, {}},
        {{{"Spike Share", "abc"}}, 0.5, 2, 3, {"Spike Share \"abc\" is not a percentage from 5 to 500: 50 is used."}},
        {{{"Spike Share", "4.9"}}, 0.5, 2, 3, {"Spike Share \"4.9\""}},
        {{{"Spike Share", "50%"}}, 0.5, 2, 3, {"Spike Share \"50%\""}},
        {{{"Spike Distance", "-1"}}, 0.5, 2, 3, {"Spike Distance \"-1\" is not a distance in metres from 0 to 1000"}},
        {{{"Spike Readings", "1"}}, 0.5, 2, 3, {"Spike Readings \"1\" is not a whole number from 2 to 9: 3 is used."}},
        {{{"Spike Readings", "3.5"}, {"Spike Share", "501"}, {"Spike Distance", "2"}},
         0.5,
         2,
         3,
         {"Spike Share \"501\"", "Spike Readings \"3.5\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.texts));
        const spikefilter::Settings s =
            spikefilter::LimitsFromSettings([&](std::string_view key, std::string_view def) {
                const auto found = c.texts.find(key);
                return found == c.texts.end() ? std::string(def) : found->second;
            });
        EXPECT_DOUBLE_EQ(s.limits.share, c.share);
        EXPECT_EQ(s.limits.metres, c.metres);
        EXPECT_EQ(s.limits.readings, c.readings);
        EXPECT_EQ(s.problem.empty(), c.problems.empty()) << s.problem;
        for (const char* part : c.problems) EXPECT_NE(s.problem.find(part), std::string::npos) << s.problem;
    }
}

}  // namespace
