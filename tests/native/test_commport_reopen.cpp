// The device behind an open port goes (an adapter pulled, a line hung up)
// and comes back: the run goes on through the absence, the dead handle is
// closed at once, the port is tried again every kReopenInterval on the main
// thread's timer, and a reopened port carries bytes as after Open. Stop and
// destruction end the trying; a handler on the stack delays the release.
#include "support/commport_fixture.h"

#include <functional>

#include "framework/native/NativeClock.h"
#include "framework/native/NativeUi.h"
#include "support/watchdog.h"

namespace {

using serial::scripted::Call;
using serial::scripted::ScriptedSerialDriver;

const std::string kSentence = "$SDDPT,4.5,0.0*4F\r\n";
constexpr auto kInterval = std::chrono::milliseconds(TCustomCommPort::kReopenInterval);

class ReopenTest : public CommPortTest {
protected:
    ReopenTest() {
        port->OnOpen = [this](vcl::TObject*) { ++opens; };
        port->OnClose = [this](vcl::TObject*) { ++closes; };
        port->OnDataAvail = [this](vcl::TObject*, std::int32_t) { received += Drain(); };
    }
    ~ReopenTest() override { driver.ClearFailures(); }

    // Until the component has closed the dead handle.
    bool PumpUntilReleased() {
        return PumpUntil([&] { return !Line().open; });
    }
    int OpenAttempts() {
        int n = 0;
        for (const auto& call : driver.Calls()) n += call.call == Call::CreateFileA;
        return n;
    }
    // Moves the clock by `n` reopen intervals; each tick runs on this thread.
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) vcl::native::AdvanceTime(kInterval);
    }
    // Bytes still queued in the driver from before may come first.
    bool Flows() {
        received.clear();
        driver.PushInput(1, kSentence);
        return PumpUntil([&] { return received.ends_with(kSentence); });
    }

    testsupport::Watchdog watchdog{std::chrono::seconds(60)};
    int opens = 0;
    int closes = 0;
    std::string received;
};

struct Pull {
    const char* name;
    std::function<void(ScriptedSerialDriver&, TCommPort&)> pull;
};
void PrintTo(const Pull& pull, std::ostream* out) { *out << pull.name; }

// The first call to meet the gone device, each in turn, with an error a
// system reports for it; the last pulls the whole device as Wine's hung-up
// line does.
const Pull pulls[] = {
    {"WaitCommEvent",
     [](auto& d, auto&) {
         d.FailCall(Call::WaitCommEvent, serial::ERROR_NOT_READY);
         d.RaiseEvents(1, serial::EV_CTS);  // ends the wait pending now
     }},
    {"GetOverlappedResult",
     [](auto& d, auto&) {
         d.FailCall(Call::GetOverlappedResult, serial::ERROR_ACCESS_DENIED);
         d.RaiseEvents(1, serial::EV_CTS);  // the status worker's next wait meets it
     }},
    {"ClearCommError", [](auto& d, auto&) { d.FailCall(Call::ClearCommError, serial::ERROR_NOT_READY); }},
    {"ReadFile",
     [](auto& d, auto&) {
         d.FailCall(Call::ReadFile, serial::ERROR_GEN_FAILURE);
         d.PushInput(1, "$SD");
     }},
    {"WriteFile",
     [](auto& d, auto& port) {
         d.FailCall(Call::WriteFile, serial::ERROR_BAD_COMMAND);
         CommPortTestAccess::QueueForTransmit(port, "$PQ");
     }},
    {"Unplugged", [](auto& d, auto&) { d.Unplug(1, serial::ERROR_NOT_READY); }},
};

class DeviceGoneTest : public ReopenTest, public testing::WithParamInterface<Pull> {};

TEST_P(DeviceGoneTest, TheRunGoesOnAndTheSamePortReopensWithTheSameSettings) {
    port->SetComNumber(cnCOM1);
    port->SetBaudRate(br19200);
    port->SetParity(paEven);
    ASSERT_TRUE(port->Open());
    WaitForStatusWait();
    ASSERT_TRUE(Flows());
    // Away: the adapter's port is not there to open.
    driver.SetOpenError(1, serial::ERROR_FILE_NOT_FOUND);

    GetParam().pull(driver, *port);
    ASSERT_TRUE(PumpUntilReleased()) << "the dead handle stays open";
    driver.ClearFailures();
    EXPECT_TRUE(port->Connected());
    EXPECT_FALSE(port->Open()) << "a Start meanwhile finds the run going on";
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(closes, 0);

    // Quiet and idle: no device call between tries, one open per try, no box.
    driver.ClearCalls();
    PumpFor(300ms);
    EXPECT_TRUE(driver.Calls().empty());
    Ticks(3);
    EXPECT_EQ(OpenAttempts(), 3);
    EXPECT_EQ(Line().opens, 1);
    EXPECT_TRUE(vcl::native::ShownMessages().empty());

    // Back: the next try opens it, configured as Open configured it.
    driver.Replug(1);
    vcl::native::AdvanceTime(kInterval - 1ms);
    EXPECT_EQ(Line().opens, 1) << "tried before the interval was over";
    vcl::native::AdvanceTime(1ms);
    EXPECT_EQ(Line().opens, 2);
    const serial::scripted::LineState line = Line();
    EXPECT_EQ(line.dcb.BaudRate, 19200u);
    EXPECT_EQ(line.dcb.Flags, 0x1011u);
    EXPECT_EQ(line.dcb.Parity, serial::EVENPARITY);
    EXPECT_EQ(line.dcb.ByteSize, 8);
    EXPECT_EQ(line.inQueueSize, 4096u);
    ASSERT_TRUE(line.timeouts.has_value());
    EXPECT_EQ(line.eventMask, 0x1FDu);
    EXPECT_TRUE(Flows()) << received;
    Ticks(2);
    EXPECT_EQ(Line().opens, 2) << "the trying ended with the reopen";
    EXPECT_EQ(opens, 1);

    port->Close();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(Line().open);
    EXPECT_EQ(driver.LiveEvents(), 4u) << "the workers' events are gone";
    EXPECT_TRUE(vcl::native::ShownMessages().empty());
}

INSTANTIATE_TEST_SUITE_P(EachCall, DeviceGoneTest, testing::ValuesIn(pulls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReopenTest, AnAbsenceEndsWithStopOrDestructionOnly) {
    const std::function<void()> ends[] = {
        [&] { port->Close(); },
        [&] { port.reset(); },
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(&end - ends);
        if (!port) port = std::make_unique<TCommPort>(nullptr);
        ASSERT_TRUE(port->Open());
        driver.Unplug(1, serial::ERROR_ACCESS_DENIED);
        ASSERT_TRUE(PumpUntilReleased());
        // A device that never comes back: a minute of quiet tries.
        driver.ClearCalls();
        Ticks(30);
        EXPECT_EQ(OpenAttempts(), 30);
        EXPECT_TRUE(port->Connected());
        EXPECT_TRUE(vcl::native::ShownMessages().empty());

        end();
        driver.ClearCalls();
        Ticks(5);
        EXPECT_EQ(OpenAttempts(), 0);
        driver.Replug(1);
        Ticks(1);
        EXPECT_FALSE(Line().open);
    }
    EXPECT_EQ(closes, 2);
    // A later Start opens as ever.
    port = std::make_unique<TCommPort>(nullptr);
    ASSERT_TRUE(port->Open());
    port->Close();
}

TEST_F(ReopenTest, TheDeviceGoingWhileAHandlerRunsIsReleasedOnceItHasReturned) {
    enum class Then { Return, Close, Destroy };
    for (Then then : {Then::Return, Then::Close, Then::Destroy}) {
        SCOPED_TRACE(static_cast<int>(then));
        if (!port) port = std::make_unique<TCommPort>(nullptr);
        int calls = 0;
        bool heldWhileInside = false;
        port->OnDataAvail = [&](vcl::TObject*, std::int32_t) {
            Drain();
            if (++calls > 1) return;
            // The status worker meets the pulled device and reports it; the
            // read worker waits for this handler, so nothing is released yet.
            driver.Unplug(1, serial::ERROR_ACCESS_DENIED);
            PumpFor(300ms);
            heldWhileInside = Line().open;
            if (then == Then::Close) port->Close();
        };
        ASSERT_TRUE(port->Open());
        WaitForStatusWait();
        driver.PushInput(1, kSentence);
        ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
        EXPECT_TRUE(heldWhileInside);
        if (then == Then::Destroy) {
            port->OnDataAvail = nullptr;
            port.reset();  // its queued completion must find nothing to do
        }
        ASSERT_TRUE(PumpUntilReleased());
        driver.Replug(1);
        Ticks(1);
        if (then == Then::Return) {
            EXPECT_EQ(Line().opens, 2) << "reopened after the handler returned";
            port->OnDataAvail = [&](vcl::TObject*, std::int32_t) { received += Drain(); };
            EXPECT_TRUE(Flows());
            port->Close();
        } else {
            EXPECT_FALSE(Line().open);
        }
        driver.Reset();
        if (then == Then::Close) {
            // A later run of the same component meets nothing of that absence.
            port->OnDataAvail = [&](vcl::TObject*, std::int32_t) { received += Drain(); };
            ASSERT_TRUE(port->Open());
            EXPECT_TRUE(Flows());
            PumpFor(200ms);
            EXPECT_TRUE(Line().open);
            port->Close();
        }
    }
    EXPECT_EQ(closes, 4);
    port = std::make_unique<TCommPort>(nullptr);
}

}  // namespace
