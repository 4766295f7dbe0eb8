// The stale-depth mark on its own: the threshold's text from the settings
// file and the edges of the silence that brings the mark.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/Unit1StaleDepth.h"

namespace {

using unit1::StaleDepth;

TEST(StaleDepthTest, TheThresholdTextGivesWholeSecondsOrTheDefault) {
    const struct {
        const char* text;
        int seconds;
    } cases[] = {
        {"0", 0}, {"1", 1},    {"10", 10},  {"86400", 86400}, {"86401", 10}, {"-1", 10},
        {"", 10}, {"abc", 10}, {"2.5", 10}, {"3 s", 10},      {"+5", 10},    {"99999999999", 10},
    };
    for (const auto& c : cases) EXPECT_EQ(unit1::StaleSecondsFromText(c.text), c.seconds) << '"' << c.text << '"';
}

TEST(StaleDepthTest, TheMarkComesWithTheThresholdsSecondAndNamesTheLastDepth) {
    const std::string fresh = "Bathyra 2.01 - Depth = 4.50 m";
    const struct {
        int threshold;
        std::uint64_t silentMs;
        std::optional<std::string> title;
        bool unreadable = false;
    } cases[] = {
        {10, 9999, std::nullopt},
        {10, 2999, std::nullopt, true},
        {10, 3000, fresh + " (no data for 3 s)", true},
        {2, 2000, fresh + " (no data for 2 s)", true},
        {0, 86400000, std::nullopt, true},
        {10, 10000, fresh + " (no data for 10 s)"},
        {10, 12999, fresh + " (no data for 12 s)"},
        {1, 1000, fresh + " (no data for 1 s)"},
        {0, 86400000, std::nullopt},
        {86400, 86400000, fresh + " (no data for 86400 s)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threshold << " s, silent " << c.silentMs << " ms");
        StaleDepth stale;
        stale.SetThreshold(c.threshold);
        stale.DepthShown(5000);
        EXPECT_EQ(stale.Tick(true, 5000 + c.silentMs, fresh, c.unreadable), c.title);
    }
}

// The early mark for a wrong baud rate goes when what arrives turns readable
// before the threshold; the threshold's own mark then comes as ever.
TEST(StaleDepthTest, AnEarlyMarkGoesWhenItsReasonDoes) {
    const std::string fresh = "Bathyra 2.01 - Depth = 4.50 m";
    StaleDepth stale;
    stale.DepthShown(0);
    const auto early = stale.Tick(true, 4000, fresh, true);
    ASSERT_EQ(early, fresh + " (no data for 4 s)");
    EXPECT_EQ(stale.Tick(true, 5000, *early, false), fresh);
    EXPECT_EQ(stale.Tick(true, 6000, fresh, false), std::nullopt);
    EXPECT_EQ(stale.Tick(true, 10000, fresh, false), fresh + " (no data for 10 s)");
}

TEST(StaleDepthTest, TheMarkIsBuiltOnTheFreshTitleAndOnlyDuringARun) {
    const std::string fresh = "Bathyra 2.01 - Depth = 4.50 m";
    StaleDepth stale;
    stale.DepthShown(0);
    auto marked = stale.Tick(true, 10000, fresh);
    ASSERT_TRUE(marked);
    // The next tick sees the marked title, and must not mark it twice.
    EXPECT_EQ(stale.Tick(true, 11000, *marked), fresh + " (no data for 11 s)");

    // Stopped: the title is left as it stands, however long.
    EXPECT_EQ(stale.Tick(false, 50000, *marked), std::nullopt);
    // A new run still counts from the depth's arrival, still naming it.
    EXPECT_EQ(stale.Tick(true, 60000, *marked), fresh + " (no data for 60 s)");

    // A fresh depth ends the mark; the next one is built on the new title.
    stale.DepthShown(71000);
    const std::string next = "Bathyra 2.01 - Depth = 5.00 m";
    EXPECT_EQ(stale.Tick(true, 80999, next), std::nullopt);
    EXPECT_EQ(stale.Tick(true, 81000, next), next + " (no data for 10 s)");
}

// Stop takes the shallow alarm's mark out of a title that also carries the
// stale mark; the next run's mark must not bring it back.
TEST(StaleDepthTest, TheMarkFollowsWhatElseChangedInTheTitle) {
    const std::string depth = "Bathyra 2.01 - Depth = 1.50 m";
    StaleDepth stale;
    stale.DepthShown(0);
    const auto marked = stale.Tick(true, 10000, depth + " - SHALLOW");
    ASSERT_EQ(marked, depth + " - SHALLOW (no data for 10 s)");
    const std::string afterStop = depth + " (no data for 10 s)";
    EXPECT_EQ(stale.Tick(false, 20000, afterStop), std::nullopt);
    EXPECT_EQ(stale.Tick(true, 30000, afterStop), depth + " (no data for 30 s)");
}

// Stop, a pause, and Start on a silent line: the depth the title still holds
// is as old as its arrival, not as the new run.
TEST(StaleDepthTest, ADepthAgesFromItsArrivalAcrossStopAndStart) {
    const std::string bare = "Bathyra 2.01";
    const std::string fresh = bare + " - Depth = 4.50 m";
    const struct {
        const char* name;
        std::optional<std::uint64_t> depthAt;  // none: no depth this session
        std::uint64_t stopAt, startAt;
        std::optional<std::string> firstTick, tenSecondsOn;
    } cases[] = {
        {"an hour's pause", 0, 5000, 3600000, fresh + " (no data for 3600 s)", fresh + " (no data for 3610 s)"},
        {"stopped when marked", 0, 12000, 30000, fresh + " (no data for 30 s)", fresh + " (no data for 40 s)"},
        {"a short pause", 0, 2000, 7000, std::nullopt, fresh + " (no data for 17 s)"},
        {"at the threshold", 0, 1000, 10000, fresh + " (no data for 10 s)", fresh + " (no data for 20 s)"},
        {"no depth yet", std::nullopt, 5000, 3600000, std::nullopt, bare + " (no data for 10 s)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StaleDepth stale;
        std::string title = c.depthAt ? fresh : bare;
        const auto tick = [&](bool running, std::uint64_t now) {
            auto shown = stale.Tick(running, now, title);
            if (shown) title = *shown;
            return shown;
        };
        if (c.depthAt) stale.DepthShown(*c.depthAt);
        for (std::uint64_t now = 1000; now <= c.stopAt; now += 1000) tick(true, now);
        tick(false, c.stopAt + 500);
        tick(false, c.startAt - 500);
        EXPECT_EQ(tick(true, c.startAt), c.firstTick);
        for (std::uint64_t now = c.startAt + 1000; now < c.startAt + 10000; now += 1000) tick(true, now);
        EXPECT_EQ(tick(true, c.startAt + 10000), c.tenSecondsOn);
    }
}

}  // namespace
