// The line watch on its own clock, fed as line assembly feeds it: a rate is
// judged only on what came at it, a wrong checksum is told apart from a
// wrong rate, the line after any break is no evidence, and a run's silence
// starts at its Start.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/LineWatch.h"
#include "app/Unit1StaleDepth.h"

namespace {

using linestats::Cause;
using linewatch::LineWatch;

std::uint64_t nowMs = 0;
std::uint64_t Now() { return nowMs; }

constexpr std::string_view kGood = "$SDDPT,4.5,0.0*56\r\n";
constexpr std::string_view kWrongSum = "$SDDPT,4.5,0.0*57\r\n";  // right rate, wrong checksum
constexpr std::string_view kNoise = "\x86\x1e\xf0\r\n";          // a slower UART's reading, line end and all

class LineWatchTest : public testing::Test {
protected:
    void SetUp() override { nowMs = 1000; }

    // As line assembly: every byte, each non-blank line judged; a decodable
    // depth sentence is sent. Returns the depths sent.
    int Feed(std::string_view bytes) {
        int sent = 0;
        for (const char c : bytes) {
            watch.Byte(std::uint8_t(c), c == '\r' || c == '\n');
            if (c != '\r' && c != '\n') {
                line.push_back(c);
                continue;
            }
            if (line.empty()) continue;
            watch.Line(line);
            if (watch.Decodable() && line.find("DPT") != std::string::npos) {
                watch.DepthSent();
                ++sent;
            }
            line.clear();
        }
        return sent;
    }
    // A pull's reopen, a wake or a rate change cuts the line under way.
    void Break() {
        watch.Break(line.size());
        line.clear();
    }
    // `ms` of time, polled every 250 ms as the form's timer does; the rates asked for.
    std::vector<std::uint32_t> Pass(std::uint64_t ms) {
        std::vector<std::uint32_t> rates;
        for (std::uint64_t t = 0; t < ms; t += 250) {
            nowMs += 250;
            if (const auto rate = watch.Poll(true)) {
                rates.push_back(*rate);
                Break();
            }
        }
        return rates;
    }

    LineWatch watch{Now};
    std::string line;
};

TEST_F(LineWatchTest, AWrongChecksumIsToldApartFromAWrongRate) {
    const struct {
        bool verify, autoRate;
        int sent;  // of ten sentences, all with wrong checksums, after two that may settle the hunt
        bool settled;
    } cases[] = {
        {false, false, 10, false},
        {false, true, 10, true},
        {true, false, 0, false},
        {true, true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "verify " << c.verify << ", auto " << c.autoRate);
        watch = LineWatch(Now);
        line.clear();
        watch.SetVerifyChecksums(c.verify);
        watch.Start(c.autoRate, std::nullopt);
        watch.NoteSilenceStart(std::nullopt);
        Feed(kWrongSum);
        Feed(kWrongSum);
        int sent = 0;
        for (int i = 0; i < 10; ++i) {
            sent += Feed(kWrongSum);
        }
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(watch.Settled(), c.settled);
        if (c.sent == 0) {
            EXPECT_EQ(watch.SilenceCause(), Cause::ChecksumsWrong);
            EXPECT_FALSE(watch.PlainlyUnreadable(line)) << "never the early wrong-rate mark";
        }
        // Checksums are checked and all wrong: the hunt moves on from the
        // right rate, as checked sentences require, and still names them.
        if (c.verify && c.autoRate) {
            EXPECT_FALSE(Pass(3000).empty());
            EXPECT_EQ(watch.SilenceCause(), Cause::ChecksumsWrong);
        }
    }
}

// A rate is judged on what came at it: noise lines read before a change do
// not count at the new rate (the port purges them), and the first line after
// the change, Start or any break is no evidence either way.
TEST_F(LineWatchTest, TheLineAfterStartOrABreakIsNoEvidence) {
    const struct {
        const char* what;
        std::string_view before;  // fed after Start, ended by the break
        bool breakFirst;
    } cases[] = {
        {"the tail after Start", "", false},
        {"the tail after a pull's reopen, while trying", "$SDDPT,4.5,0.0*56\r\n$SDDPT,4.", true},
        {"the tail after a wake, settled", "$SDDPT,4.5,0.0*56\r\n$SDDPT,4.5,0.0*56\r\n\x86\r\n\x86\r\n$SDDPT,", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        watch = LineWatch(Now);
        line.clear();
        ASSERT_EQ(watch.Start(true, std::nullopt), 4800u);
        Feed(c.before);
        if (c.breakFirst) Break();
        Feed("5,0.0*56\r\n");  // the tail of a sentence cut off
        EXPECT_TRUE(Pass(500).empty());
        Feed(kGood);
        Feed(kGood);
        EXPECT_TRUE(Pass(5000).empty()) << "the rate is kept";
        EXPECT_TRUE(watch.Settled());
        EXPECT_EQ(Feed(kGood), 1);
    }
}

// Settled at the right rate: noise lines read before a rate change never
// reach the watch (the port drops them with the change), so the good lines
// that follow at the old rate cannot settle the new one, and stale line ends
// cannot reject a right one.
TEST_F(LineWatchTest, ARateIsSettledOnlyOnLinesReadAtIt) {
    watch.Start(true, std::nullopt);
    Feed(kGood);
    Feed(kGood);
    ASSERT_TRUE(watch.Settled());
    Feed(kNoise);
    Feed(kNoise);
    Feed(kNoise);
    ASSERT_EQ(Pass(250), std::vector<std::uint32_t>{38400});
    // At 38400 a 4800 sounder reads as noise: the hunt moves on and comes round.
    for (int i = 0; i < 30 && !watch.Settled(); ++i) {
        Feed(kNoise);
        Pass(250);
    }
    EXPECT_FALSE(watch.Settled()) << "noise never settles a rate";
    EXPECT_EQ(watch.Counts().depthsSent, 0u) << "the lines that settled the rate were not sent";
}

// Stop and Start within one tick: the new run's counts and silence start at
// its Start, not at the old run's first tick.
TEST_F(LineWatchTest, ARunsSilenceStartsAtItsStart) {
    unit1::StaleDepth stale;
    const std::string bare = "Bathyra 2.01";
    std::string title = bare;
    const auto tick = [&](std::uint64_t now) {
        if (auto shown = stale.Tick(true, now, title)) title = *shown;
        return title;
    };
    watch.Start(false, std::nullopt);
    stale.RunStarted(0);
    for (std::uint64_t t = 1000; t <= 12000; t += 1000) tick(t);
    ASSERT_EQ(title, bare + " (no data for 12 s)");
    watch.NoteSilenceStart(stale.DepthAt());
    ASSERT_EQ(watch.SilenceCause(), Cause::NothingArrives);

    // Stop and Start at 12.5 s: no tick sees the port closed.
    Feed(kNoise);
    watch.Start(false, stale.DepthAt());
    stale.RunStarted(12500);
    EXPECT_EQ(tick(13000), bare) << "half a second of the new run is no silence";
    EXPECT_EQ(stale.RunSilence(13000), 500u);
    EXPECT_EQ(watch.Counts().bytes, 0u);
    EXPECT_EQ(tick(22000), bare);
    EXPECT_EQ(tick(22500), bare + " (no data for 10 s)");
}

}  // namespace
