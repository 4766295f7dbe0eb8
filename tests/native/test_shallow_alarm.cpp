// The shallow alarm's rules on their own (the threshold's text, its edge,
// the hysteresis, the sound's schedule and the acknowledgement) and the
// title's depth in the chosen unit.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/DepthUnits.h"
#include "app/ShallowAlarm.h"

namespace {

using depthunits::DepthUnit;
using shallow::ShallowAlarm;
using Change = ShallowAlarm::Change;

TEST(ShallowAlarmTest, TheThresholdTextGivesMetresOrAMessageNeverASilentZero) {
    const std::string kHuge = "1" + std::string(400, '0');  // beyond the double range
    const struct {
        const char* text;
        double metres;
        const char* problem;  // a part of the message, or null for none
    } cases[] = {
        {"", 0, nullptr},
        {"   ", 0, nullptr},
        {"0", 0, nullptr},
        {"0.0", 0, nullptr},
        {"2.5", 2.5, nullptr},
        {" 2.5 ", 2.5, nullptr},
        {"2,5", 2.5, nullptr},
        {"12", 12, nullptr},
        {"1000", 1000, nullptr},
        {"abc", 0, "is not a depth in metres"},
        {"2.5m", 0, "is not a depth in metres"},
        {"2 5", 0, "is not a depth in metres"},
        {"1e1", 0, "is not a depth in metres"},
        {"inf", 0, "is not a depth in metres"},
        {"nan", 0, "is not a depth in metres"},
        {".", 0, "is not a depth in metres"},
        {"-1", 0, "is below 0 m"},
        {"-0.01", 0, "is below 0 m"},
        {"1000.01", 0, "too deep"},
        {"99999999999", 0, "too deep"},
        {kHuge.c_str(), 0, "too deep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + '"');
        const shallow::Threshold t = shallow::ThresholdFromText(c.text);
        EXPECT_EQ(t.metres, c.metres);
        if (c.problem) {
            EXPECT_NE(t.problem.find(c.problem), std::string::npos) << t.problem;
            EXPECT_NE(t.problem.find(std::string("\"") + c.text + '"'), std::string::npos) << "names the text";
            EXPECT_NE(t.problem.find("blank (or 0) for no alarm"), std::string::npos) << "says how to fix it";
        } else {
            EXPECT_EQ(t.problem, "");
        }
    }
}

// Feeds depths in order and returns what each one changed.
std::vector<Change> Feed(ShallowAlarm& alarm, const std::vector<double>& depths) {
    std::vector<Change> changes;
    for (double d : depths) changes.push_back(alarm.Depth(d));
    return changes;
}

TEST(ShallowAlarmTest, TheEdgeRaisesBelowAndTheHysteresisEndsAbove) {
    constexpr auto N = Change::None;
    constexpr auto R = Change::Raised;
    constexpr auto E = Change::Ended;
    const struct {
        const char* what;
        double threshold;
        std::vector<double> depths;
        std::vector<Change> changes;
    } cases[] = {
        {"at the threshold is not below it", 2.0, {2.0, 2.01, 3}, {N, N, N}},
        {"a hundredth below raises", 2.0, {2.01, 1.99}, {N, R}},
        // Jitter of a hundredth across the edge: one alarm, not many.
        {"jitter across the edge", 2.0, {2.01, 1.99, 2.01, 1.99, 2.01, 1.99, 2.01}, {N, R, N, N, N, N, N}},
        {"up to the hysteresis keeps it", 2.0, {1.5, 2.3, 2.5, 1.9, 2.5}, {R, N, N, N, N}},
        {"beyond the hysteresis ends it", 2.0, {1.5, 2.51, 2.49, 1.99}, {R, E, N, R}},
        {"no depth neither raises nor ends", 2.0, {-777, 1.0, -777, -777, 3.0}, {N, R, N, N, E}},
        {"other negative depths are shallow", 2.0, {-1}, {R}},
        {"zero is shallow", 0.5, {0}, {R}},
        {"no threshold, no alarm", 0, {0, -1, 0.5}, {N, N, N}},
        {"deep threshold", 12.192, {12.2, 12.19, 12.6, 12.7}, {N, R, N, E}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShallowAlarm alarm;
        alarm.SetThreshold(c.threshold);
        EXPECT_EQ(Feed(alarm, c.depths), c.changes);
    }
}

TEST(ShallowAlarmTest, TheSoundRepeatsUntilAcknowledgedAndAgainForTheNextAlarm) {
    ShallowAlarm alarm;
    alarm.SetThreshold(3);
    EXPECT_FALSE(alarm.SoundDue(0)) << "no alarm, no sound";
    ASSERT_EQ(alarm.Depth(2), Change::Raised);
    EXPECT_TRUE(alarm.SoundDue(10000)) << "at once";
    EXPECT_FALSE(alarm.SoundDue(10000));
    EXPECT_FALSE(alarm.SoundDue(14999));
    EXPECT_TRUE(alarm.SoundDue(15000));
    // A late look gives one sound, and the next interval counts from it.
    EXPECT_TRUE(alarm.SoundDue(27000));
    EXPECT_FALSE(alarm.SoundDue(31999));
    EXPECT_TRUE(alarm.SoundDue(32000));

    alarm.Acknowledge();
    EXPECT_TRUE(alarm.Active()) << "acknowledging silences, it does not end";
    EXPECT_FALSE(alarm.SoundDue(37000));
    EXPECT_FALSE(alarm.SoundDue(100000));
    EXPECT_EQ(alarm.Depth(2.5), Change::None) << "still shallow: no new alarm";

    ASSERT_EQ(alarm.Depth(4), Change::Ended);
    EXPECT_FALSE(alarm.SoundDue(107000));
    ASSERT_EQ(alarm.Depth(2), Change::Raised);
    EXPECT_FALSE(alarm.Acknowledged()) << "a new alarm must be acknowledged again";
    EXPECT_TRUE(alarm.SoundDue(110000));
}

TEST(ShallowAlarmTest, EndingStopsItAtOnceAndOnlyOnce) {
    ShallowAlarm alarm;
    alarm.SetThreshold(3);
    EXPECT_FALSE(alarm.End());
    ASSERT_EQ(alarm.Depth(1), Change::Raised);
    EXPECT_TRUE(alarm.End());
    EXPECT_FALSE(alarm.Active());
    EXPECT_FALSE(alarm.SoundDue(5000));
    EXPECT_FALSE(alarm.End());
    EXPECT_EQ(alarm.Depth(1), Change::Raised) << "still shallow after a restart: raised again";
}

std::string Written(double metres, DepthUnit unit) {
    char text[depthunits::kMaxDepthText];
    return std::string(text, depthunits::WriteDepth(text, metres, unit));
}

TEST(DepthUnitsTest, TheTitlesDepthInEachUnitAndItsRounding) {
    const struct {
        double metres;
        DepthUnit unit;
        const char* text;
    } cases[] = {
        {3.8, DepthUnit::Metres, "3.80 m"},
        {2.345, DepthUnit::Metres, "2.35 m"},
        {-777, DepthUnit::Metres, "-777.00 m"},
        {0.3048, DepthUnit::Feet, "1.0 ft"},
        {3.048, DepthUnit::Feet, "10.0 ft"},
        {12.192, DepthUnit::Feet, "40.0 ft"},
        {3.11, DepthUnit::Feet, "10.2 ft"},  // 10.2034...
        {0.3048 * 10.26, DepthUnit::Feet, "10.3 ft"},
        {0.3048 * 10.24, DepthUnit::Feet, "10.2 ft"},
        {-0.01, DepthUnit::Feet, "0.0 ft"},
        {-777, DepthUnit::Feet, "-777.0 ft"},  // the no-depth value is not converted
        {1.8288, DepthUnit::Fathoms, "1.0 fathoms"},
        {3.8, DepthUnit::Fathoms, "2.1 fathoms"},  // 2.0778...
        {1.8288 * 2.26, DepthUnit::Fathoms, "2.3 fathoms"},
        {-777, DepthUnit::Fathoms, "-777.0 fathoms"},
        {11000, DepthUnit::Feet, "36089.2 ft"},
    };
    for (const auto& c : cases) EXPECT_EQ(Written(c.metres, c.unit), c.text) << c.metres;
}

TEST(DepthUnitsTest, TheUnitTextsOfTheSettingsFile) {
    const struct {
        const char* text;
        std::optional<DepthUnit> unit;
    } cases[] = {
        {"m", DepthUnit::Metres},  {"ft", DepthUnit::Feet},  {"fathoms", DepthUnit::Fathoms},
        {" FT ", DepthUnit::Feet}, {"M", DepthUnit::Metres}, {"Fathoms", DepthUnit::Fathoms},
        {"", std::nullopt},        {"feet", std::nullopt},   {"fathom", std::nullopt},
        {"f", std::nullopt},       {"m ft", std::nullopt},   {"metres", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(depthunits::UnitFromText(c.text), c.unit) << '"' << c.text << '"';
    for (DepthUnit unit : {DepthUnit::Metres, DepthUnit::Feet, DepthUnit::Fathoms})
        EXPECT_EQ(depthunits::UnitFromText(depthunits::UnitName(unit)), unit);
}

}  // namespace
