// A break in the serial input during a run (the adapter pulled and back, a
// wake from sleep) ends the line being assembled: bytes from before the
// break are never decoded together with bytes from after it, wherever the
// cut-off part waited (in the form's line, or still in the port's buffer
// behind a line whose processing dispatches messages).
#include <gtest/gtest.h>

#include <functional>

#include "framework/native/NativeClock.h"
#include "framework/native/NativeUi.h"
#include "tests/native/support/road_fixture.h"

using testsupport::AtDispatchOfLine;
using testsupport::RoadFixture;

namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

constexpr std::uintptr_t kResumeAutomatic = 0x12, kResumeSuspend = 0x7, kSuspend = 0x4;
const std::string kAfter = "$SDDPT,4.5,0.0";

class InputBreakTest : public RoadFixture {
protected:
    void SetUp() override {
        RoadFixture::SetUp();
        CreateForm();
        form->CommPort1->OnClose = [this](vcl::TObject*) { ++closes; };
    }
    // The adapter goes and comes back; its next open follows on the timer.
    void PullAndReturn() {
        driver.Unplug(1, serial::ERROR_NOT_READY);
        ASSERT_TRUE(PumpUntil([&] { return !driver.State(1).open; }));
        EXPECT_TRUE(form->CommPort1->Connected());
        driver.Replug(1);
        vcl::native::AdvanceTime(std::chrono::milliseconds(commport::TCommPort::kReopenInterval));
        ASSERT_TRUE(driver.State(1).open);
    }
    void Resume() {
        form->PowerBroadcast(kResumeAutomatic);
        EXPECT_TRUE(driver.State(1).open);
    }
    int closes = 0;
};

struct Case {
    const char* name;
    const char* cutOff;
    bool resume;  // a wake from sleep, else a pull
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class CutOffTest : public InputBreakTest, public testing::WithParamInterface<Case> {};

TEST_P(CutOffTest, TheFirstDepthAfterTheBreakIsTheFirstSentenceSentAfterIt) {
    const Case& c = GetParam();
    Start();
    Send("$SDDBT,10.0,f,3.05,M,1.7,F\r\n");
    ASSERT_TRUE(PumpUntilDepths(1));
    Send(c.cutOff);
    ASSERT_TRUE(PumpUntil([&] { return unit1::RxLine == c.cutOff; })) << unit1::RxLine;

    if (c.resume)
        Resume();
    else
        PullAndReturn();
    EXPECT_EQ(driver.State(1).opens, 2);
    Send(kAfter + "\r\n");
    ASSERT_TRUE(PumpUntilDepths(2));
    PumpFor(100ms);
    EXPECT_EQ(host.depths, (std::vector<double>{3.05, 4.5}));
    EXPECT_EQ(Logged(), (Strings{"$SDDBT,10.0,f,3.05,M,1.7,F", kAfter})) << "the cut-off part is not a line";
    EXPECT_EQ(form->Caption(), "Bathyra 2.01 - Depth = 4.50 m");
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(vcl::native::ShownMessages().empty());
}

const Case cases[] = {
    {"DepthCutOffByAPull", "$SDDBT,20.0,f,6.10", false},
    {"ShortCutOffByAPull", "$SDDBT,1", false},
    {"DepthCutOffByAResume", "$SDDBT,20.0,f,6.10", true},
    {"ShortCutOffByAResume", "$SDDBT,1", true},
};
INSTANTIATE_TEST_SUITE_P(Breaks, CutOffTest, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The break comes while the line before the cut-off part dispatches
// messages: it waits for that call, which takes the cut-off part from the
// port's buffer into the form's line, or leaves it there when it came during
// the dispatch; the break then drops it in either place.
TEST_F(InputBreakTest, ABreakDuringALinesDispatchCutsOffWhatFollowsItWhereverItWaits) {
    struct During {
        bool inBuffer;
        bool resume;
    };
    for (During during : {During{false, false}, During{true, false}, During{false, true}, During{true, true}}) {
        SCOPED_TRACE(testing::Message() << during.inBuffer << during.resume);
        host.depths.clear();
        form->Memo1->Clear();
        Start();
        bool held = false;
        AtDispatchOfLine(1, [&] {
            if (during.inBuffer) commport::CommPortTestAccess::QueueReceived(*form->CommPort1, "$SDDBT,20.0,f,6.10");
            if (during.resume)
                form->PowerBroadcast(kResumeAutomatic);
            else
                driver.Unplug(1, serial::ERROR_ACCESS_DENIED);
            PumpFor(300ms);
            held = driver.State(1).open && driver.State(1).opens == 1;
        });
        Send(during.inBuffer ? "$SDDPT,1.5,0.0\r\n" : "$SDDPT,1.5,0.0\r\n$SDDBT,20.0,f,6.10");
        if (during.resume) {
            ASSERT_TRUE(PumpUntil([&] { return driver.State(1).opens == 2 && driver.State(1).open; }));
        } else {
            ASSERT_TRUE(PumpUntil([&] { return !driver.State(1).open; }));
            driver.Replug(1);
            vcl::native::AdvanceTime(std::chrono::milliseconds(commport::TCommPort::kReopenInterval));
        }
        EXPECT_TRUE(held) << "the handle went while the line was still being handled";
        vcl::native::SetProcessMessagesHook(nullptr);
        EXPECT_EQ(unit1::RxLine, "");
        Send(kAfter + "\r\n");
        ASSERT_TRUE(PumpUntilDepths(2));
        PumpFor(100ms);
        EXPECT_EQ(host.depths, (std::vector<double>{1.5, 4.5}));
        EXPECT_EQ(Logged(), (Strings{"$SDDPT,1.5,0.0", kAfter}));
        Stop();
        ASSERT_TRUE(PumpUntilClosed());
        driver.Reset();
        driver.SetCallLog(false);
    }
}

// Windows sends the automatic notice at every wake and, when the user woke
// it, the other one after it: one reopen a wake. A stopped run stays stopped.
TEST_F(InputBreakTest, AWakeReopensARunningPortOnceWithItsSettings) {
    struct Wake {
        std::vector<std::uintptr_t> notices;
        int reopens;
    };
    const Wake wakes[] = {
        {{kResumeAutomatic}, 1},
        {{kResumeAutomatic, kResumeSuspend}, 1},
        {{kSuspend, kResumeSuspend}, 1},
        {{kSuspend, kResumeAutomatic, kResumeSuspend, kSuspend, kResumeAutomatic}, 2},
        {{kSuspend, 0xA /* power status change */}, 0},
    };
    Start("1", "19200");
    Send("$SDDPT,1.5,0.0\r\n");
    ASSERT_TRUE(PumpUntilDepths(1));
    int opens = 1;
    for (const Wake& wake : wakes) {
        SCOPED_TRACE(&wake - wakes);
        for (std::uintptr_t notice : wake.notices) form->PowerBroadcast(notice);
        opens += wake.reopens;
        EXPECT_EQ(driver.State(1).opens, opens);
        EXPECT_TRUE(driver.State(1).open);
        EXPECT_EQ(driver.State(1).dcb.BaudRate, 19200u);
        EXPECT_EQ(driver.State(1).eventMask, 0x1FDu);
    }
    host.calls.clear();
    Send(kAfter + "\r\n");
    ASSERT_TRUE(PumpUntilDepths(2));
    EXPECT_EQ(Calls().size(), 1u) << "the depth only: the wakes call nothing of the host";
    EXPECT_EQ(closes, 0);

    Stop();
    form->PowerBroadcast(kSuspend);
    form->PowerBroadcast(kResumeAutomatic);
    EXPECT_FALSE(driver.State(1).open);
    EXPECT_FALSE(form->CommPort1->Connected());
    EXPECT_EQ(driver.State(1).opens, opens);
    EXPECT_TRUE(vcl::native::ShownMessages().empty());
}

// The adapter re-enumerates during the sleep and is still away at the wake:
// the run waits for it quietly, the title marks the silence, and it comes
// back on the reopen timer.
TEST_F(InputBreakTest, AWakeWithTheAdapterStillAwayWaitsForItUnderTheStaleMark) {
    Start();
    Send("$SDDBT,10.0,f,3.05,M,1.7,F\r\n");
    ASSERT_TRUE(PumpUntilDepths(1));
    Send("$SDDBT,20.0,f,6.10");
    ASSERT_TRUE(PumpUntil([&] { return !unit1::RxLine.empty(); }));
    driver.SetOpenError(1, serial::ERROR_FILE_NOT_FOUND);
    form->PowerBroadcast(kResumeAutomatic);
    EXPECT_FALSE(driver.State(1).open);
    EXPECT_TRUE(form->CommPort1->Connected());
    EXPECT_EQ(unit1::RxLine, "");
    vcl::native::AdvanceTime(12000ms);
    EXPECT_EQ(form->Caption(), "Bathyra 2.01 - Depth = 3.05 m (no data for 12 s; nothing arrives: cable, port or sounder off?)");
    driver.SetOpenError(1, 0);
    vcl::native::AdvanceTime(2000ms);
    ASSERT_TRUE(driver.State(1).open);
    Send(kAfter + "\r\n");
    ASSERT_TRUE(PumpUntilDepths(2));
    EXPECT_EQ(host.depths.back(), 4.5);
    EXPECT_EQ(form->Caption(), "Bathyra 2.01 - Depth = 4.50 m");
    EXPECT_TRUE(vcl::native::ShownMessages().empty());
}

}  // namespace
