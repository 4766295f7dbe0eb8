// The shallow alarm during a run on the scripted port: a silent line keeps
// the alarm's mark under the stale mark, and a Stop or a press handled
// inside line processing's message dispatch ends or silences the alarm
// without waiting for the receive worker.
#include <gtest/gtest.h>

#include "framework/native/NativeAttention.h"
#include "framework/native/NativeClock.h"
#include "framework/native/NativeUi.h"
#include "tests/native/support/road_fixture.h"

using testsupport::AtDispatchOfLine;
using testsupport::RoadFixture;
using vcl::native::AttentionCall;

namespace {

using namespace std::chrono_literals;

class ShallowRoadTest : public RoadFixture {
protected:
    void SetUp() override {
        RoadFixture::SetUp();
        WriteSettings("[System]\r\nShallow Alarm=2\r\nStale Seconds=3\r\n");
        vcl::native::AttentionCalls().clear();
    }
    int Count(AttentionCall::Kind kind) const {
        int n = 0;
        for (const AttentionCall& c : vcl::native::AttentionCalls()) n += c.kind == kind;
        return n;
    }
};

TEST_F(ShallowRoadTest, AStaleDepthKeepsTheAlarmsMarkAndStopEndsBoth) {
    auto& f = CreateForm();
    Start();
    Send("$SDDPT,1.8,0.0\r\n");
    ASSERT_TRUE(PumpUntilDepths(1));
    EXPECT_EQ(f.Caption(), "Bathyra 2.01 - Depth = 1.80 m - SHALLOW");
    vcl::native::AdvanceTime(3000ms);
    EXPECT_EQ(f.Caption(), "Bathyra 2.01 - Depth = 1.80 m - SHALLOW (no data for 3 s; nothing arrives: cable, port or sounder off?)");
    EXPECT_EQ(Count(AttentionCall::Sound), 1) << "at 0 s; the next is due at 5 s";
    vcl::native::AdvanceTime(2000ms);
    EXPECT_EQ(Count(AttentionCall::Sound), 2);

    Stop();
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_EQ(f.Caption(), "Bathyra 2.01 - Depth = 1.80 m (no data for 5 s; nothing arrives: cable, port or sounder off?)");
    EXPECT_EQ(Count(AttentionCall::FlashOff), 1);
    vcl::native::AdvanceTime(20000ms);
    EXPECT_EQ(Count(AttentionCall::Sound), 2);
    EXPECT_EQ(Calls("kelSetDepth"), std::vector<std::string>({"kelSetDepth 1.8", "kelSetDepth 0"}));
}

TEST_F(ShallowRoadTest, StopInsideTheDispatchEndsTheAlarmAndTheRunWithoutWaiting) {
    auto& f = CreateForm();
    AtDispatchOfLine(2, [this] {
        Stop();
        EXPECT_TRUE(form->CommPort1->Connected()) << "the close waits for the handler to return";
        EXPECT_FALSE(form->Alarm.Active());
    });
    Start();
    Send("$SDDPT,2.5,0.0\r\n$SDDPT,1.5,0.0\r\n$SDDPT,1.4,0.0\r\n");
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_EQ(f.Caption(), "Bathyra 2.01 - Depth = 1.50 m");
    EXPECT_EQ(Count(AttentionCall::FlashOn), 1);
    EXPECT_EQ(Count(AttentionCall::FlashOff), 1);
    vcl::native::AdvanceTime(20000ms);
    EXPECT_EQ(Count(AttentionCall::Sound), 1);
    EXPECT_TRUE(vcl::native::ShownMessages().empty());
}

TEST_F(ShallowRoadTest, APressInsideTheDispatchSilencesTheAlarmAndTheRunGoesOn) {
    auto& f = CreateForm();
    AtDispatchOfLine(1, [this] { form->UserInput(); });
    Start();
    Send("$SDDPT,1.5,0.0\r\n");
    ASSERT_TRUE(PumpUntilDepths(1));
    vcl::native::AdvanceTime(20000ms);
    EXPECT_EQ(Count(AttentionCall::Sound), 1);
    EXPECT_TRUE(f.Alarm.Acknowledged());
    Send("$SDDPT,2.6,0.0\r\n");
    ASSERT_TRUE(PumpUntilDepths(2));
    EXPECT_EQ(f.Caption(), "Bathyra 2.01 - Depth = 2.60 m");
    EXPECT_EQ(Count(AttentionCall::FlashOff), 1);
    Stop();
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_EQ(Count(AttentionCall::FlashOff), 1) << "no alarm left for Stop to end";
}

}  // namespace
