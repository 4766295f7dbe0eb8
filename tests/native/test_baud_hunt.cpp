// The baud hunt as a state machine on a clock of its own: which rate it
// tries when, what settles it, what keeps it settled and what starts it again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/BaudHunt.h"
#include "app/LineStats.h"

namespace {

using baudhunt::BaudHunt;

// Plays a sounder at `sounderRate` into the hunt: every `period` ms one
// line, whose bytes are the sentence when the hunt's rate matches and
// garbage (no line end) when it does not. Polls every 250 ms, as the form.
class Line {
public:
    Line(BaudHunt& hunt, std::uint32_t sounderRate, std::uint64_t period = 100)
        : hunt_(hunt), rate_(sounderRate), period_(period) {}

    // Runs until `until` ms; returns the rates the hunt set, in order.
    std::vector<std::uint32_t> RunTo(std::uint64_t until, bool silent = false) {
        std::vector<std::uint32_t> set;
        for (; now_ < until; now_ += 50) {
            if (!silent && now_ % period_ == 0) Send();
            if (now_ % 250 == 0)
                if (auto rate = hunt_.Poll(now_)) set.push_back(*rate);
        }
        return set;
    }
    void SetSounderRate(std::uint32_t rate) { rate_ = rate; }
    std::uint64_t Now() const { return now_; }

private:
    void Send() {
        const std::string sentence = "$SDDPT,4.5,0.0*56\r\n";
        if (hunt_.Rate() != rate_) {
            for (std::size_t i = 0; i < sentence.size() * 2; ++i) hunt_.Byte(std::uint8_t(0x80 + i), now_);
            return;
        }
        std::string line;
        for (char c : sentence) {
            hunt_.Byte(std::uint8_t(c), now_);
            if (c == '\r') {
                hunt_.Line(linestats::Inspect(line).Acceptable(false));
                line.clear();
            } else if (c != '\n') {
                line.push_back(c);
            }
        }
    }

    BaudHunt& hunt_;
    std::uint32_t rate_;
    std::uint64_t period_;
    std::uint64_t now_ = 0;
};

TEST(BaudHuntTest, IsAutoInAnyLetterCaseAndNothingElse) {
    for (const char* text : {"Auto", "auto", "AUTO", "aUtO"}) EXPECT_TRUE(baudhunt::IsAuto(text)) << text;
    for (const char* text : {"", "Auto ", " Auto", "Aut", "Autom", "4800", "A\x15TO"})
        EXPECT_FALSE(baudhunt::IsAuto(text)) << text;
}

TEST(BaudHuntTest, TriesEveryRateInOrderAndSettlesOnTheSoundersOne) {
    for (std::size_t at = 0; at < baudhunt::kOrder.size(); ++at) {
        const std::uint32_t sounder = baudhunt::kOrder[at];
        SCOPED_TRACE(sounder);
        BaudHunt hunt;
        EXPECT_EQ(hunt.Begin(0), 4800u);
        EXPECT_TRUE(hunt.Hunting());
        Line line(hunt, sounder);
        const auto set = line.RunTo(20000);
        const std::vector<std::uint32_t> expected(baudhunt::kOrder.begin() + 1, baudhunt::kOrder.begin() + at + 1);
        EXPECT_EQ(set, expected) << "each rate once, then it stays";
        EXPECT_TRUE(hunt.Settled());
        EXPECT_EQ(hunt.Rate(), sounder);
    }
}

TEST(BaudHuntTest, HoldsARateUntilItCanJudgeIt) {
    BaudHunt hunt;
    hunt.Begin(0);
    // A short silence moves on; a shorter one does not.
    EXPECT_FALSE(hunt.Poll(BaudHunt::kSilence - 1));
    EXPECT_EQ(hunt.Poll(BaudHunt::kSilence), 38400u);
    // Garbage without a line end: judged after a second of it, not before.
    const std::uint64_t t0 = 2000;
    for (std::uint64_t t = t0; t < t0 + BaudHunt::kJudge; t += 100) {
        for (int i = 0; i < 40; ++i) hunt.Byte(0xAA, t);
        EXPECT_FALSE(hunt.Poll(t)) << t;
    }
    EXPECT_EQ(hunt.Poll(t0 + BaudHunt::kJudge), 9600u);
    // Line ends, but never a line to judge: given up after kGiveUp.
    const std::uint64_t t1 = 4000;
    for (std::uint64_t t = t1; t < t1 + BaudHunt::kGiveUp; t += 500) {
        hunt.Byte('\r', t);
        EXPECT_FALSE(hunt.Poll(t)) << t;
    }
    hunt.Byte('\n', t1 + BaudHunt::kGiveUp);
    EXPECT_EQ(hunt.Poll(t1 + BaudHunt::kGiveUp), 115200u);
}

TEST(BaudHuntTest, TwoReadableLinesInARowSettleAndTheFirstLineIsNoEvidence) {
    struct Case {
        const char* what;
        std::vector<bool> lines;
        bool settled;
    } cases[] = {
        {"two readable", {true, true}, true},
        {"a torn first line, then two readable", {false, true, true}, true},
        {"readable lines with an unreadable one between", {false, true, false, true}, false},
        {"one readable", {true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BaudHunt hunt;
        hunt.Begin(0);
        for (bool readable : c.lines) {
            hunt.Byte('\r', 10);
            hunt.Line(readable);
        }
        EXPECT_EQ(hunt.Settled(), c.settled);
        EXPECT_EQ(hunt.Rate(), 4800u);
    }
}

// A pull's reopen or a wake cuts a sentence: its tail, the first line after
// the break, says nothing about the rate, tried or settled.
TEST(BaudHuntTest, AfterABreakTheFirstLineIsNoEvidence) {
    BaudHunt hunt;
    hunt.Begin(0);
    hunt.Line(false);  // the tail after Start
    hunt.Line(true);
    hunt.Break(500);
    hunt.Line(false);  // the tail after the break
    hunt.Line(true);
    EXPECT_TRUE(hunt.Hunting()) << "the readable line before the break does not count with the one after";
    hunt.Line(true);
    ASSERT_TRUE(hunt.Settled());
    EXPECT_EQ(hunt.Rate(), 4800u);

    for (int wake = 0; wake < 3; ++wake) {
        hunt.Break(1000 + wake);
        hunt.Line(false);
        for (int i = 0; i < BaudHunt::kUnreadableLines - 1; ++i) hunt.Line(false);
        EXPECT_FALSE(hunt.Poll(2000)) << "the tail is not the third unreadable line, wake " << wake;
        hunt.Line(true);
    }
    hunt.Line(false);
    hunt.Line(false);
    hunt.Line(false);
    EXPECT_EQ(hunt.Poll(3000), 38400u) << "three unreadable lines after a readable one still hunt";
}

// A break while a rate is tried gives it its full time again: the time before
// the break, when the port was away, is no silence of the sounder's.
TEST(BaudHuntTest, ABreakRestartsTheTrialOfTheRateTried) {
    BaudHunt hunt;
    hunt.Begin(0);
    hunt.Break(1000);
    EXPECT_FALSE(hunt.Poll(1000 + BaudHunt::kSilence - 1));
    EXPECT_EQ(hunt.Poll(1000 + BaudHunt::kSilence), 38400u);
}

TEST(BaudHuntTest, OneReadableLineBuysTimeForTheSecond) {
    BaudHunt hunt;
    hunt.Begin(0);
    hunt.Byte('$', 100);
    hunt.Byte('\r', 100);
    hunt.Line(true);
    EXPECT_FALSE(hunt.Poll(100 + BaudHunt::kSilence)) << "a sounder sending once every two seconds";
    EXPECT_EQ(hunt.Poll(100 + BaudHunt::kSilence + BaudHunt::kOneMore), 38400u);
}

TEST(BaudHuntTest, SettledItStaysThroughSilenceAndHuntsAgainWhenTheLineTurnsUnreadable) {
    BaudHunt hunt;
    hunt.Begin(0);
    Line line(hunt, 9600);
    line.RunTo(20000);
    ASSERT_TRUE(hunt.Settled());
    ASSERT_EQ(hunt.Rate(), 9600u);

    EXPECT_TRUE(line.RunTo(80000, /*silent=*/true).empty()) << "a silent line is no reason to hunt";
    EXPECT_TRUE(hunt.Settled());

    // The sounder is set to another rate: the hunt goes on from the next rate.
    line.SetSounderRate(57600);
    const auto set = line.RunTo(120000);
    EXPECT_EQ(set, (std::vector<std::uint32_t>{115200, 19200, 57600}));
    EXPECT_TRUE(hunt.Settled());
    EXPECT_EQ(hunt.Rate(), 57600u);

    // Unreadable lines with line ends do it too: three in a row.
    for (int i = 0; i < BaudHunt::kUnreadableLines - 1; ++i) hunt.Line(false);
    EXPECT_FALSE(hunt.Poll(line.Now()));
    hunt.Line(true);
    for (int i = 0; i < BaudHunt::kUnreadableLines - 1; ++i) hunt.Line(false);
    EXPECT_FALSE(hunt.Poll(line.Now())) << "a readable line between starts the count again";
    hunt.Line(false);
    EXPECT_EQ(hunt.Poll(line.Now()), 4800u);
    EXPECT_TRUE(hunt.Hunting());
}

TEST(BaudHuntTest, EndedItNeitherJudgesNorAsks) {
    BaudHunt hunt;
    hunt.Begin(0);
    hunt.End();
    EXPECT_FALSE(hunt.Active());
    hunt.Byte('x', 10);
    hunt.Line(true);
    hunt.Line(true);
    EXPECT_FALSE(hunt.Poll(100000));
    EXPECT_FALSE(hunt.Settled());
    EXPECT_EQ(hunt.Begin(200000), 4800u) << "a new run starts from the first rate";
}

}  // namespace
