// Start and Stop on the main form: the host calls in their order, the
// Config page's texts to port and speed, and the port's run.
#include <gtest/gtest.h>

#include "app/PortText.h"
#include "framework/native/NativeClock.h"
#include "framework/native/NativeUi.h"
#include "tests/native/support/road_fixture.h"

using namespace commport;

using testsupport::RoadFixture;

namespace {

using StartStopTest = RoadFixture;
using Strings = std::vector<std::string>;

const Strings kStartCalls = {"kelAPIsetTimeout 200", "kelFindKel", "kelGetApiVersion", "kelGetKelVersion",
                             "kelDepthOn"};
const Strings kStopCalls = {"kelAPIsetTimeout 200", "kelDepthOff", "kelSetDepth 0"};

TEST_F(StartStopTest, StartAndStopMakeTheirHostCallsAndRunThePort) {
    auto& f = CreateForm();
    EXPECT_FALSE(f.CommPort1->Connected()) << "closed until the first Start";
    unit1::RxLine = "fragment of an earlier run";
    unit1::Processing = true;
    host.apiVersion = "2.7";
    host.kelVersion = nullptr;  // counts as empty text

    Start();
    EXPECT_EQ(Calls(), kStartCalls);
    EXPECT_EQ(f.Label1->Text(), "API Version 2.7");
    EXPECT_EQ(f.Label2->Text(), "Kelmap Version ");
    EXPECT_TRUE(unit1::RxLine.empty());
    EXPECT_FALSE(unit1::Processing);
    EXPECT_TRUE(driver.State(1).open);
    EXPECT_EQ(driver.State(1).dcb.BaudRate, 4800u);
    EXPECT_TRUE(vcl::native::ShownMessages().empty());

    Send("$SDDBT,10.0,f,3.05,M,1.7,F\r\n");
    ASSERT_TRUE(PumpUntilDepths(1));
    EXPECT_EQ(host.depths[0], 3.05);

    host.calls.clear();
    unit1::RxLine = "kept";
    Stop();
    EXPECT_EQ(Calls(), kStopCalls);
    EXPECT_FALSE(driver.State(1).open);
    EXPECT_EQ(unit1::RxLine, "kept") << "Stop leaves the line alone";
    EXPECT_EQ(f.Caption(), "Bathyra 2.01 - Depth = 3.05 m") << "the title keeps the last depth";

    // Pressed twice, and while idle: the three calls each time, nothing else.
    host.calls.clear();
    Stop();
    Stop();
    EXPECT_EQ(Calls(), Strings({"kelAPIsetTimeout 200", "kelDepthOff", "kelSetDepth 0", "kelAPIsetTimeout 200",
                                "kelDepthOff", "kelSetDepth 0"}));
    EXPECT_EQ(driver.State(1).opens, 1);
    EXPECT_TRUE(vcl::native::ShownMessages().empty());
}

TEST_F(StartStopTest, WithoutTheHostOnlyTheMessageIsShown) {
    auto& f = CreateForm();
    host.findKelResult = 1;
    unit1::RxLine = "partial";
    Start();
    EXPECT_EQ(Calls(), Strings({"kelAPIsetTimeout 200", "kelFindKel"}));
    ASSERT_EQ(vcl::native::ShownMessages().size(), 1u);
    const auto& box = vcl::native::ShownMessages()[0];
    EXPECT_EQ(box.kind, vcl::native::ShownMessage::Info);
    EXPECT_EQ(box.text, "Kelmap is not running");
    EXPECT_EQ(box.caption, "Bathyra");
    EXPECT_EQ(f.Label1->Text(), "       ");
    EXPECT_EQ(f.Label2->Text(), "       ");
    EXPECT_EQ(unit1::RxLine, "partial");
    EXPECT_EQ(driver.State(1).opens, 0);

    // While running, the host gone: the run goes on untouched, speed included.
    host.findKelResult = 0;
    Start();
    host.findKelResult = 7;
    Start("2", "9600");
    EXPECT_EQ(f.Label1->Text(), "API Version 1.0.0");
    EXPECT_TRUE(driver.State(1).open);
    EXPECT_EQ(driver.State(1).dcb.BaudRate, 4800u);
    EXPECT_EQ(f.CommPort1->ComNumber(), cnCOM1);
}

// Any COM port by its number or name, past COM9 too, and the offered
// speeds, blanks around either allowed; the depths come from that port.
TEST_F(StartStopTest, ConfigTextsChooseAnyPortAndAnOfferedSpeed) {
    struct Case {
        const char* port;
        int line;
        const char* baud;
        std::uint32_t rate;
    };
    const Case cases[] = {
        {"1", 1, "4800", 4800},      {"6", 6, "115200", 115200},    {"COM8", 8, "9600", 9600},
        {" 8", 8, " 19200 ", 19200}, {"com12", 12, "38400", 38400}, {"255", 255, "57600", 57600},
    };
    auto& f = CreateForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("port '") + c.port + "' baud '" + c.baud + "'");
        Start(c.port, c.baud);
        EXPECT_TRUE(driver.State(c.line).open);
        EXPECT_EQ(driver.State(c.line).dcb.BaudRate, c.rate);
        driver.PushInput(c.line, "$SDDPT,2.5\r\n");
        ASSERT_TRUE(PumpUntilDepths(1));
        EXPECT_EQ(f.cPort->Text(), c.port) << "kept as typed";
        Stop();
        EXPECT_FALSE(driver.State(c.line).open);
        host.depths.clear();
    }
    EXPECT_EQ(driver.State(1).opens, 1) << "no other text fell back to COM1";

    // Blanks around "Auto" are ignored, and the field keeps them as typed.
    Start("3", " aUtO ");
    EXPECT_TRUE(f.Watch.Hunting());
    EXPECT_EQ(f.cBaud->Text(), " aUtO ");
    EXPECT_TRUE(driver.State(3).open);
    EXPECT_EQ(driver.State(3).dcb.BaudRate, 4800u) << "the hunt's first rate";
    EXPECT_TRUE(vcl::native::ShownMessages().empty());
}

// A text that names no port or no offered speed is named before anything is
// done: no host call, no port opened, no alarm taken, and a run goes on as it was.
TEST_F(StartStopTest, AConfigTextThatNamesNothingIsNamedAndStartDoesNothing) {
    const struct {
        const char* port;
        const char* baud;
        bool portNamed;  // else the baud rate's text
    } cases[] = {
        {"abc", "4800", true},
        {"7", "14400", false},
        {"COM 256", "", true},  // the first bad text only
        {"2", "", false},
    };
    auto& f = CreateForm();
    f.cAlarm->SetText("2.5");
    for (const bool running : {false, true}) {
        if (running) {
            Start("1", "4800");
            f.cAlarm->SetText("3");
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(running ? "running" : "idle") + ", port '" + c.port + "' baud '" + c.baud + "'");
            host.calls.clear();
            vcl::native::ShownMessages().clear();
            unit1::RxLine = "partial";
            const double alarm = f.Alarm.Threshold();
            Start(c.port, c.baud);
            ASSERT_EQ(vcl::native::ShownMessages().size(), 1u);
            EXPECT_EQ(vcl::native::ShownMessages()[0].text,
                      c.portNamed ? porttext::PortFromText(c.port).problem : porttext::BaudFromText(c.baud).problem);
            EXPECT_TRUE(host.calls.empty());
            EXPECT_EQ(unit1::RxLine, "partial");
            EXPECT_EQ(f.Alarm.Threshold(), alarm);
            EXPECT_EQ(driver.State(1).opens, running ? 1 : 0);
            EXPECT_EQ(driver.State(1).open, running);
            if (running) {
                EXPECT_EQ(driver.State(1).dcb.BaudRate, 4800u) << "the run's speed";
            }
            EXPECT_EQ(driver.State(2).opens + driver.State(7).opens, 0);
            EXPECT_EQ(f.CommPort1->Connected(), running);
        }
    }
}

TEST_F(StartStopTest, AFailingPortIsReportedAndTheHostStaysSwitchedOn) {
    auto& f = CreateForm();
    driver.SetOpenError(1, serial::ERROR_ACCESS_DENIED);
    Start();
    EXPECT_EQ(Calls(), kStartCalls) << "depth switched on, not off again";
    ASSERT_EQ(vcl::native::ShownMessages().size(), 1u);
    EXPECT_EQ(vcl::native::ShownMessages()[0].text.substr(0, 23), "Error opening com port\n");
    EXPECT_EQ(f.Label2->Text(), "Kelmap Version 3.95.3");
    EXPECT_FALSE(f.CommPort1->Connected());

    host.calls.clear();
    Stop();
    EXPECT_EQ(Calls(), kStopCalls);
    driver.SetOpenError(1, 0);
    Start();
    EXPECT_TRUE(driver.State(1).open) << "a later Start opens afresh";
}

TEST_F(StartStopTest, StartWhileRunningAppliesTheSpeedAndKeepsThePort) {
    auto& f = CreateForm();
    Start("1", "4800");
    Send("$SDDBT,1,f,0.5,M");  // an unfinished line
    ASSERT_TRUE(PumpUntil([&] { return unit1::RxLine.size() == 16; }));

    host.calls.clear();
    Start("2", "19200");
    EXPECT_EQ(Calls(), kStartCalls);
    EXPECT_TRUE(unit1::RxLine.empty());
    EXPECT_EQ(driver.State(1).opens, 1) << "one port stays open";
    EXPECT_EQ(driver.State(1).dcb.BaudRate, 19200u) << "the new speed applies at once";
    EXPECT_EQ(driver.State(2).opens, 0);
    EXPECT_EQ(f.CommPort1->ComNumber(), cnCOM1) << "the run's port, which a reopen tries";
    EXPECT_TRUE(vcl::native::ShownMessages().empty());

    Send(",,F\r\n$SDDPT,2.5\r\n");  // the fragment's end alone is no depth sentence
    ASSERT_TRUE(PumpUntilDepths(1));
    EXPECT_EQ(host.depths, std::vector<double>{2.5});
    EXPECT_EQ(Logged(), Strings({",,F", "$SDDPT,2.5"}));

    Stop();
    Start("2", "19200");
    EXPECT_TRUE(driver.State(2).open) << "the changed port takes effect after Stop and Start";
}

// Start with another port while the run goes on, before the adapter is
// pulled or while it is away: the reopen tries the run's port, at the speed
// the run has taken on.
TEST_F(StartStopTest, TheReopenAfterAPullTriesThePortOfTheRun) {
    for (const bool whileAway : {false, true}) {
        SCOPED_TRACE(whileAway ? "Start while the adapter is away" : "Start before the pull");
        auto& f = CreateForm();
        Start("1", "4800");
        const int opens = driver.State(1).opens;
        if (!whileAway) Start("2", "9600");
        driver.Unplug(1, serial::ERROR_NOT_READY);
        ASSERT_TRUE(PumpUntil([&] { return !driver.State(1).open; }));
        if (whileAway) Start("2", "9600");
        EXPECT_TRUE(f.CommPort1->Connected());

        driver.Replug(1);
        vcl::native::AdvanceTime(std::chrono::milliseconds(commport::TCustomCommPort::kReopenInterval));
        EXPECT_TRUE(driver.State(1).open) << "the run's port reopened";
        EXPECT_EQ(driver.State(1).opens, opens + 1);
        EXPECT_EQ(driver.State(1).dcb.BaudRate, 9600u);
        EXPECT_EQ(driver.State(2).opens, 0);
        Send("$SDDPT,2.5\r\n");
        ASSERT_TRUE(PumpUntilDepths(1));
        EXPECT_TRUE(vcl::native::ShownMessages().empty());

        Stop();
        DestroyForm();
        host.depths.clear();
    }
}

TEST_F(StartStopTest, ShutDownClosesThePortFirstThenSwitchesTheHostOffAndSaves) {
    // The window's close, and the session's end, which runs the same shut-down
    // before the system may end the process.
    const std::function<void()> shutDowns[] = {[this] { DestroyForm(); }, [] { vcl::Application->EndSession(); }};
    for (const auto& shutDown : shutDowns) {
        SCOPED_TRACE(&shutDown - shutDowns);
        auto& f = CreateForm();
        Start("3", "38400");
        f.CommPort1->OnClose = [&](vcl::TObject*) { host.calls.push_back({"port closed", ""}); };
        host.calls.clear();
        shutDown();
        EXPECT_EQ(Calls(), Strings({"port closed", "kelAPIsetTimeout 200", "kelDepthOff", "kelSetDepth 0"}));
        EXPECT_FALSE(driver.State(3).open);
        const std::string ini = ReadSettings();
        EXPECT_NE(ini.find("Baud Rate=38400"), std::string::npos) << ini;
        EXPECT_NE(ini.find("Com Port=3"), std::string::npos) << ini;
        if (form) DestroyForm();
        host.calls.clear();
    }
}

}  // namespace
