// The device behind an open port goes (an adapter pulled, a line hung up)
// and comes back: the run goes on through the absence, the dead handle is
// closed at once, the port is tried again every kReopenInterval on the main
// thread's timer, and a reopened port carries bytes as after Open. Stop and
// destruction end the trying; a handler on the stack delays the release.
// Reconnect (a wake from sleep) takes the same road with the device there.
// Each absence is one input gap; a Close asked for anywhere in it completes.
#include "support/commport_fixture.h"

#include <algorithm>
#include <functional>
#include <vector>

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
        port->OnInputGap = [this](vcl::TObject*) {
            ++gaps;
            // Raised once the dead handle has gone, with the run still on.
            gapsWithPortShut += !Line().open && port->Connected();
            gapsWithBytesLeft += CommPortTestAccess::ReceiveCount(*port) > 0;
        };
    }
    ~ReopenTest() override {
        driver.ClearFailures();
        driver.SetMaskKeepsWait(false);
        driver.SetCancelIgnored(false);
    }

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
    int gaps = 0;
    int gapsWithPortShut = 0;
    int gapsWithBytesLeft = 0;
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
    EXPECT_EQ(gaps, 1);
    EXPECT_EQ(gapsWithPortShut, 1);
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
    EXPECT_EQ(gaps, 1);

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

// Bytes that a handler left in the receive buffer before the device went
// are dropped with the gap, not put in front of the bytes after the return.
TEST_F(ReopenTest, WhatTheBufferHeldAtTheLossGoesWithTheGap) {
    bool keep = true;
    port->OnDataAvail = [&](vcl::TObject*, std::int32_t) {
        if (!keep) received += Drain();
    };
    ASSERT_TRUE(port->Open());
    WaitForStatusWait();
    driver.PushInput(1, "$SDDBT,20.0,f,6.10");
    ASSERT_TRUE(PumpUntil([&] { return CommPortTestAccess::ReceiveCount(*port) == 18; }));
    driver.Unplug(1, serial::ERROR_NOT_READY);
    ASSERT_TRUE(PumpUntilReleased());
    EXPECT_EQ(gaps, 1);
    EXPECT_EQ(gapsWithBytesLeft, 0);
    EXPECT_EQ(port->ReadChar(), -1);
    keep = false;
    driver.Replug(1);
    Ticks(1);
    EXPECT_TRUE(Flows());
    EXPECT_EQ(received, kSentence);
    port->Close();
}

// Reconnect with the device there: the handle closes and opens again at
// once with the same settings, as after an absence, with one gap; while the
// device is away it only tries at once; on a closed port it does nothing.
TEST_F(ReopenTest, ReconnectClosesAndReopensAtOnceAsAfterAnAbsence) {
    port->Reconnect();
    EXPECT_FALSE(Line().open);
    EXPECT_FALSE(port->Connected());

    port->SetBaudRate(br38400);
    ASSERT_TRUE(port->Open());
    WaitForStatusWait();
    ASSERT_TRUE(Flows());
    port->Reconnect();
    EXPECT_EQ(Line().opens, 2);
    EXPECT_TRUE(Line().open);
    EXPECT_EQ(Line().dcb.BaudRate, 38400u);
    EXPECT_EQ(Line().eventMask, 0x1FDu);
    EXPECT_EQ(gaps, 1);
    EXPECT_EQ(gapsWithPortShut, 1);
    EXPECT_TRUE(Flows());

    // Re-enumerated during the sleep: not there at the wake.
    driver.SetOpenError(1, serial::ERROR_FILE_NOT_FOUND);
    port->Reconnect();
    EXPECT_FALSE(Line().open);
    EXPECT_TRUE(port->Connected());
    EXPECT_EQ(gaps, 2);
    driver.ClearCalls();
    port->Reconnect();
    EXPECT_EQ(OpenAttempts(), 1) << "tried at once while away";
    EXPECT_EQ(gaps, 2);
    Ticks(1);
    EXPECT_EQ(OpenAttempts(), 2) << "and on the timer";
    driver.SetOpenError(1, 0);
    Ticks(1);
    EXPECT_TRUE(Line().open);
    EXPECT_TRUE(Flows());
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(closes, 0);
    port->Close();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(driver.LiveEvents(), 4u);
    EXPECT_TRUE(vcl::native::ShownMessages().empty());
}

// Reconnect from inside a worker-raised handler waits for it to return; a
// Close in the gap's handler ends the run there.
TEST_F(ReopenTest, ReconnectInsideAHandlerWaitsForItAndTheGapsHandlerMayClose) {
    for (bool closeInGap : {false, true}) {
        SCOPED_TRACE(closeInGap);
        bool held = false;
        int calls = 0;
        port->OnDataAvail = [&](vcl::TObject*, std::int32_t) {
            received += Drain();
            if (++calls > 1) return;
            port->Reconnect();
            PumpFor(200ms);
            held = Line().opens == 1 && Line().open;
        };
        port->OnInputGap = [&](vcl::TObject*) {
            ++gaps;
            if (closeInGap) port->Close();
        };
        ASSERT_TRUE(port->Open());
        WaitForStatusWait();
        driver.PushInput(1, kSentence);
        ASSERT_TRUE(PumpUntil([&] { return gaps == 1; }));
        EXPECT_TRUE(held);
        if (closeInGap) {
            EXPECT_EQ(closes, 1);
            EXPECT_FALSE(port->Connected());
            Ticks(2);
            EXPECT_EQ(Line().opens, 1);
        } else {
            EXPECT_EQ(Line().opens, 2);
            EXPECT_TRUE(Line().open);
            EXPECT_TRUE(Flows());
            port->Close();
        }
        driver.Reset();
        gaps = 0;
        closes = 0;
    }
}

// A Close made in a handler that runs while the lost device's workers stop
// (a worker was waiting to raise it) completes once the stop has ended:
// OnClose is raised, the port is closed and no reopen follows.
TEST_F(ReopenTest, ACloseMadeWhileTheLostDevicesWorkersStopCompletes) {
    int inside = 0;
    bool connectedInside = false;
    port->OnDataAvail = [&](vcl::TObject*, std::int32_t) {
        if (inside++) return;
        connectedInside = port->Connected();
        port->Close();
    };
    ASSERT_TRUE(port->Open());
    WaitForStatusWait();
    // The read worker is the first to meet the gone device, and then finds
    // bytes in the buffer: it raises OnDataAvail after reporting the loss,
    // which the main thread takes first, so the handler runs inside its stop.
    CommPortTestAccess::QueueReceived(*port, "$SD");
    driver.FailCall(Call::ClearCommError, serial::ERROR_NOT_READY);
    ASSERT_TRUE(PumpUntil([&] { return closes == 1; }, 3s)) << "the close never completed";
    EXPECT_EQ(inside, 1);
    EXPECT_TRUE(connectedInside);
    EXPECT_FALSE(port->Connected());
    EXPECT_FALSE(Line().open);
    EXPECT_EQ(gaps, 0) << "a run that ends has no gap";
    driver.ClearFailures();
    Ticks(2);
    EXPECT_EQ(Line().opens, 1);
    port->OnDataAvail = [&](vcl::TObject*, std::int32_t) { received += Drain(); };
    ASSERT_TRUE(port->Open());
    EXPECT_TRUE(Flows());
    port->Close();
    EXPECT_EQ(closes, 2);
}

// A reopen whose workers cannot all be made waits again, with a gap for
// what the ones that started may have delivered; a Close from a handler run
// while they stop completes then, with no reopen after it.
TEST_F(ReopenTest, AReopenWhoseWorkersCannotAllBeMadeWaitsAgainOrEndsWithAClose) {
    for (bool closeInside : {false, true}) {
        SCOPED_TRACE(closeInside);
        if (!port) port = std::make_unique<TCommPort>(nullptr);
        bool reopening = false;
        // The status worker reports the modem lines once as it starts.
        port->OnCTSSignal = [&](vcl::TObject*) {
            if (reopening && closeInside) port->Close();
        };
        ASSERT_TRUE(port->Open());
        driver.Unplug(1, serial::ERROR_ACCESS_DENIED);
        ASSERT_TRUE(PumpUntilReleased());
        driver.Replug(1);
        // The third record (the write worker's) cannot be made.
        driver.FailCall(Call::CreateEvent, serial::ERROR_GEN_FAILURE, 1, 2);
        reopening = true;
        Ticks(1);
        reopening = false;
        EXPECT_EQ(Line().opens, 2);
        EXPECT_FALSE(Line().open);
        EXPECT_EQ(gaps, closeInside ? 1 : 2);
        if (closeInside) {
            EXPECT_EQ(closes, 1);
            EXPECT_FALSE(port->Connected());
            Ticks(3);
            EXPECT_EQ(Line().opens, 2) << "a closed port was tried again";
            ASSERT_TRUE(port->Open());
            EXPECT_EQ(Line().opens, 3);
            port->Close();
        } else {
            EXPECT_TRUE(port->Connected());
            Ticks(1);
            EXPECT_EQ(Line().opens, 3);
            EXPECT_TRUE(Flows());
            port->Close();
        }
        EXPECT_EQ(driver.LiveEvents(), 4u);
        port->OnCTSSignal = nullptr;
        driver.Reset();
        gaps = 0;
        closes = 0;
    }
}

// Connected stays true in a handler that runs while the workers stop after
// the handle has been closed (the empty mask failed and no wait was pending
// to cancel), as in the gap's handler.
TEST_F(ReopenTest, AHandlerRunAfterTheHandleWentInTheStopStillSeesThePortOpen) {
    int cts = 0;
    std::vector<bool> seen;
    port->OnCTSSignal = [&](vcl::TObject*) {
        ++cts;
        seen.push_back(port->Connected());
    };
    ASSERT_TRUE(port->Open());
    ASSERT_TRUE(PumpUntil([&] { return cts == 1; }));  // the lines reported at the start
    WaitForStatusWait();
    // The next wait fails without the device going; the worker pauses,
    // then passes over the last mask, raising OnCTSSignal again.
    driver.FailCall(Call::WaitCommEvent, serial::ERROR_INVALID_PARAMETER, 1);
    driver.RaiseEvents(1, serial::EV_CTS);
    ASSERT_TRUE(PumpUntil([&] { return cts == 2; }));
    driver.FailCall(Call::SetCommMask, serial::ERROR_INVALID_PARAMETER, 1);
    port->Reconnect();
    EXPECT_GE(cts, 3);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
    EXPECT_EQ(gaps, 1);
    EXPECT_EQ(Line().opens, 2);
    port->Close();
}

// A driver that ignores the cancel of the status worker's wait, on a line
// whose empty mask leaves it pending: the handle is closed once the bound
// has passed, which ends the wait, so every way of stopping completes.
TEST_F(ReopenTest, AStatusWaitThatIgnoresItsCancelEndsWithTheHandle) {
    const std::function<void()> stops[] = {
        [&] { port->Close(); },
        [&] { port->Reconnect(); },
        [&] { port.reset(); },
    };
    for (const auto& stop : stops) {
        SCOPED_TRACE(&stop - stops);
        if (!port) port = std::make_unique<TCommPort>(nullptr);
        ASSERT_TRUE(port->Open());
        WaitForStatusWait();
        driver.SetMaskKeepsWait(true);
        driver.SetCancelIgnored(true);
        stop();
        driver.SetMaskKeepsWait(false);
        driver.SetCancelIgnored(false);
        EXPECT_EQ(Line().cancelledWaits, 0);
        if (port && port->Connected()) {
            EXPECT_EQ(Line().opens, 2);
            EXPECT_TRUE(Line().open);
            EXPECT_TRUE(Flows());
            port->Close();
        }
        EXPECT_FALSE(Line().open);
        EXPECT_EQ(driver.LiveEvents(), 4u * (port != nullptr));
        driver.Reset();
    }
    port = std::make_unique<TCommPort>(nullptr);
}

}  // namespace
