// The main form during a run whose data stops: the title marks the depth as
// stale once a second from the threshold on, the next depth brings back the
// normal title exactly, Stop freezes the title, and a pulled adapter is
// reopened without a click while the title says how long it has been away.
#include <gtest/gtest.h>

#include "framework/native/NativeClock.h"
#include "framework/native/NativeUi.h"
#include "tests/native/support/road_fixture.h"

using testsupport::RoadFixture;

namespace {

using namespace std::chrono_literals;
using StaleRoadTest = RoadFixture;

const std::string kFirst = "Bathyra 2.01 - Depth = 3.05 m";
const std::string kSecond = "Bathyra 2.01 - Depth = 4.50 m";
// The cause that the mark names when not a byte has come since the depth.
const std::string kNothing = "; nothing arrives: cable, port or sounder off?";

TEST_F(StaleRoadTest, TheTitleMarksASilentLineAndTheNextDepthRestoresIt) {
    WriteSettings("[System]\r\nStale Seconds=3\r\n");
    auto& f = CreateForm();
    Start();
    Send("$SDDBT,10.0,f,3.05,M,1.7,F\r\n");
    ASSERT_TRUE(PumpUntilDepths(1));
    host.calls.clear();

    vcl::native::AdvanceTime(2000ms);
    EXPECT_EQ(f.Caption(), kFirst);
    vcl::native::AdvanceTime(1000ms);
    EXPECT_EQ(f.Caption(), kFirst + " (no data for 3 s" + kNothing + ")");
    vcl::native::AdvanceTime(1000ms);
    EXPECT_EQ(f.Caption(), kFirst + " (no data for 4 s" + kNothing + ")");
    EXPECT_TRUE(host.calls.empty()) << "the mark calls nothing of the host";

    Send("$SDDPT,4.5,0.0\r\n");
    ASSERT_TRUE(PumpUntilDepths(2));
    EXPECT_EQ(f.Caption(), kSecond);
    vcl::native::AdvanceTime(3000ms);
    EXPECT_EQ(f.Caption(), kSecond + " (no data for 3 s" + kNothing + ")");

    // Stopped: the title stays as it stood.
    Stop();
    vcl::native::AdvanceTime(20000ms);
    EXPECT_EQ(f.Caption(), kSecond + " (no data for 3 s" + kNothing + ")");

    DestroyForm();
    EXPECT_NE(ReadSettings().find("Stale Seconds=3\r\n"), std::string::npos) << ReadSettings();
    EXPECT_TRUE(vcl::native::ShownMessages().empty());
}

// The depth shown before Stop is an hour old when Start finds the line
// silent: the first tick of the new run marks it, not the tenth.
TEST_F(StaleRoadTest, AnOldDepthIsMarkedAtTheFirstTickOfANewRun) {
    auto& f = CreateForm();
    Start();
    Send("$SDDPT,4.5,0.0\r\n");
    ASSERT_TRUE(PumpUntilDepths(1));
    vcl::native::AdvanceTime(5000ms);
    Stop();
    vcl::native::AdvanceTime(3600000ms);
    EXPECT_EQ(f.Caption(), kSecond) << "stopped: the title stays as it stood";

    Start();
    vcl::native::AdvanceTime(1000ms);
    EXPECT_EQ(f.Caption(), kSecond + " (no data for 3606 s)") << "a second of the run is too little to judge";
    vcl::native::AdvanceTime(9000ms);
    EXPECT_EQ(f.Caption(), kSecond + " (no data for 3615 s; nothing arrives: cable, port or sounder off?)");
    Send("$SDDBT,10.0,f,3.05,M,1.7,F\r\n");
    ASSERT_TRUE(PumpUntilDepths(3));  // Stop's depth of 0 counts too
    EXPECT_EQ(f.Caption(), kFirst);
    vcl::native::AdvanceTime(9000ms);
    EXPECT_EQ(f.Caption(), kFirst) << "the new depth ages from its own arrival";
    EXPECT_TRUE(vcl::native::ShownMessages().empty());
}

TEST_F(StaleRoadTest, APulledAdapterIsReopenedWithoutAClickWhileTheTitleMarksTheSilence) {
    WriteSettings("[System]\r\nStale Seconds=bad\r\n");  // the default, 10
    auto& f = CreateForm();
    Start("1", "9600");
    Send("$SDDBT,10.0,f,3.05,M,1.7,F\r\n");
    ASSERT_TRUE(PumpUntilDepths(1));
    host.calls.clear();

    driver.Unplug(1, serial::ERROR_NOT_READY);
    ASSERT_TRUE(PumpUntil([&] { return !driver.State(1).open; })) << "the dead handle is kept";
    vcl::native::AdvanceTime(9000ms);
    EXPECT_EQ(f.Caption(), kFirst);
    vcl::native::AdvanceTime(3000ms);
    EXPECT_EQ(f.Caption(), kFirst + " (no data for 12 s" + kNothing + ")");
    EXPECT_EQ(driver.State(1).opens, 1);

    driver.Replug(1);
    vcl::native::AdvanceTime(2000ms);
    ASSERT_TRUE(driver.State(1).open);
    EXPECT_EQ(driver.State(1).dcb.BaudRate, 9600u);
    Send("$SDDPT,4.5,0.0\r\n");
    ASSERT_TRUE(PumpUntilDepths(2));
    EXPECT_EQ(f.Caption(), kSecond);
    EXPECT_EQ(Calls().size(), 1u) << "the depth only: no Start or Stop of its own";
    EXPECT_EQ(host.depths.back(), 4.5);
    EXPECT_TRUE(vcl::native::ShownMessages().empty());

    DestroyForm();
    EXPECT_NE(ReadSettings().find("Stale Seconds=10\r\n"), std::string::npos) << ReadSettings();
}

}  // namespace
