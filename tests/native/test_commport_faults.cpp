// Each device call failing in turn, and the OS refusing an event, a thread or
// memory: a running port stays open and silent, Open fails cleanly where it
// cannot go on, Close always completes, and nothing is left behind (the
// leak checker runs at the end of every case).
#include "support/commport_fixture.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <new>
#include <system_error>

#include "framework/native/NativeThreads.h"
#include "framework/native/NativeUi.h"
#include "support/watchdog.h"

// A 32-bit process never gets a block of nearly 4 GiB; this test program is
// held to the same limit, so that an absurd buffer size fails here as it
// would there, with std::bad_alloc.
namespace {
constexpr std::size_t LargestBlock = std::size_t{1} << 30;
}  // namespace

void* operator new[](std::size_t size) {
    if (size <= LargestBlock)
        if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return size <= LargestBlock ? std::malloc(size == 0 ? 1 : size) : nullptr;
}
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace {

using serial::scripted::Call;
using testing::HasSubstr;

constexpr std::uint32_t NotEnoughMemory = 8;  // ERROR_NOT_ENOUGH_MEMORY

// Generous: Close normally takes one poll interval; this only tells a hang
// from a slow machine.
constexpr auto CloseLimit = 2s;

class FaultTest : public CommPortTest {
protected:
    FaultTest() {
        port->OnOpen = [this](vcl::TObject*) { ++opens; };
        port->OnClose = [this](vcl::TObject*) { ++closes; };
        port->OnDataAvail = [this](vcl::TObject*, std::int32_t) { received += Drain(); };
    }
    ~FaultTest() override {
        driver.ClearFailures();
        driver.SetMaskKeepsWait(false);
        vcl::native::FailThreadStarts(0);
    }
    std::chrono::steady_clock::duration TimedClose() {
        const auto start = std::chrono::steady_clock::now();
        port->Close();
        return std::chrono::steady_clock::now() - start;
    }
    const std::string& Sent() { return sent += driver.TakeOutput(1); }

    testsupport::Watchdog watchdog{60s};
    int opens = 0;
    int closes = 0;
    std::string received;
    std::string sent;
};

// A call of a running port that fails from Open on: what still gets through
// while it fails, and whether Close meets the failure again.
struct DeviceFault {
    const char* name;
    Call call;
    std::uint32_t error;
    int after;  // calls that succeed before the failures start
    bool receives;
    bool sends;
};

void PrintTo(const DeviceFault& fault, std::ostream* out) { *out << fault.name; }

// Failures of a device that is still there; those that mean it has gone
// (DeviceGone.h) make the port reopen, as test_commport_reopen shows.
const DeviceFault deviceFaults[] = {
    {"SetupComm", Call::SetupComm, serial::ERROR_INVALID_PARAMETER, 0, true, true},
    {"SetCommTimeouts", Call::SetCommTimeouts, serial::ERROR_INVALID_PARAMETER, 0, true, true},
    {"GetCommState", Call::GetCommState, serial::ERROR_INVALID_PARAMETER, 0, true, true},
    {"SetCommState", Call::SetCommState, serial::ERROR_INVALID_PARAMETER, 0, true, true},
    // No line events at all: the workers' polling carries the bytes.
    {"SetCommMaskAtOpen", Call::SetCommMask, serial::ERROR_INVALID_PARAMETER, 0, true, true},
    // The mask of Open is set, so the status worker waits; only Close's empty
    // mask fails, which would have released that wait.
    {"SetCommMaskAtClose", Call::SetCommMask, serial::ERROR_INVALID_PARAMETER, 1, true, true},
    {"WaitCommEvent", Call::WaitCommEvent, serial::ERROR_NOT_SUPPORTED, 0, true, true},
    {"GetOverlappedResult", Call::GetOverlappedResult, serial::ERROR_INVALID_PARAMETER, 0, true, true},
    // No queue counts: the read worker asks for nothing, the write worker
    // offers what it holds.
    {"ClearCommError", Call::ClearCommError, serial::ERROR_INVALID_PARAMETER, 0, false, true},
    {"ReadFile", Call::ReadFile, serial::ERROR_INVALID_PARAMETER, 0, false, true},
    {"WriteFile", Call::WriteFile, serial::ERROR_INVALID_PARAMETER, 0, true, false},
};

class DeviceFaultTest : public FaultTest, public testing::WithParamInterface<DeviceFault> {};

TEST_P(DeviceFaultTest, ThePortStaysOpenAndSilentAndCloseCompletes) {
    const DeviceFault& fault = GetParam();
    const std::string first = "$SDDBT,12.3,f,3.7,M,2.0,F*3C\r\n";
    const std::string second = "$SDDPT,4.5,0.0*4F\r\n";

    driver.FailCall(fault.call, fault.error, -1, fault.after);
    ASSERT_TRUE(port->Open());
    driver.PushInput(1, first);
    CommPortTestAccess::QueueForTransmit(*port, "out");
    // What cannot get through is given a few passes of every worker.
    const auto patience = [](bool arrives) { return arrives ? std::chrono::milliseconds(5s) : 300ms; };
    EXPECT_EQ(PumpUntil([&] { return received == first; }, patience(fault.receives)), fault.receives) << received;
    EXPECT_EQ(PumpUntil([&] { return Sent() == "out"; }, patience(fault.sends)), fault.sends) << sent;
    EXPECT_TRUE(port->Connected());
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(vcl::native::ShownMessages().empty());

    // The device answers again: what waited in it and what follows arrive.
    driver.ClearFailures();
    driver.PushInput(1, second);
    CommPortTestAccess::QueueForTransmit(*port, "more");
    EXPECT_TRUE(PumpUntil([&] { return received == first + second; })) << received;
    EXPECT_TRUE(PumpUntil([&] { return Sent() == "outmore"; })) << sent;

    // And fails again for Close.
    driver.FailCall(fault.call, fault.error);
    EXPECT_LT(TimedClose(), CloseLimit);
    EXPECT_FALSE(port->Connected());
    EXPECT_FALSE(Line().open);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(driver.LiveEvents(), 4u) << "the workers' events are gone";
    EXPECT_TRUE(vcl::native::ShownMessages().empty());
}

INSTANTIATE_TEST_SUITE_P(EachCall, DeviceFaultTest, testing::ValuesIn(deviceFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaultTest, AStatusWaitThatTheEmptyMaskDoesNotReleaseIsCancelledByClose) {
    // The mask call fails, or succeeds and leaves the wait pending: Close
    // cancels the worker's wait on its own record, after the other workers
    // have gone and before the status worker is freed; where that cannot be
    // done (no CancelIoEx), closing the handle ends the wait.
    const struct {
        const char* name;
        std::function<void()> cause;
        bool cancelAvailable;
    } cases[] = {
        {"mask call fails", [&] { driver.FailCall(Call::SetCommMask, serial::ERROR_NOT_READY); }, true},
        {"mask leaves the wait", [&] { driver.SetMaskKeepsWait(true); }, true},
        {"no CancelIoEx", [&] { driver.SetMaskKeepsWait(true); }, false},
    };
    int cancelled = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(port->Open());
        WaitForStatusWait();
        c.cause();
        if (!c.cancelAvailable) driver.FailCall(Call::CancelIoEx, 127);  // ERROR_PROC_NOT_FOUND
        driver.ClearCalls();
        EXPECT_LT(TimedClose(), CloseLimit);
        EXPECT_FALSE(Line().open);
        EXPECT_EQ(driver.LiveEvents(), 4u);
        std::vector<std::string> calls;
        for (const auto& call : driver.Calls())
            if (call.call == Call::SetCommMask || call.call == Call::CancelIoEx || call.call == Call::CloseHandle)
                calls.push_back(serial::scripted::CallName(call.call));
        EXPECT_EQ(calls, (std::vector<std::string>{"SetCommMask", "CancelIoEx", "CloseHandle"}));
        if (c.cancelAvailable) ++cancelled;
        EXPECT_EQ(Line().cancelledWaits, cancelled) << "the worker's wait ended by its cancel, not by the close";
        driver.ClearFailures();
        driver.SetMaskKeepsWait(false);
    }
    EXPECT_EQ(closes, 3);
}

// What Open needs and cannot do without.
struct OpenFault {
    const char* name;
    std::function<void(serial::scripted::ScriptedSerialDriver&, TCommPort&)> arrange;
    enum Outcome { Declined, SystemError, OutOfMemory } outcome;
};

void PrintTo(const OpenFault& fault, std::ostream* out) { *out << fault.name; }

const OpenFault openFaults[] = {
    {"CreateFileA", [](auto& d, auto&) { d.FailCall(Call::CreateFileA, serial::ERROR_ACCESS_DENIED, 1); },
     OpenFault::Declined},
    {"WorkerEvent", [](auto& d, auto&) { d.FailCall(Call::CreateEvent, NotEnoughMemory, 1, 1); },
     OpenFault::SystemError},
    {"StatusThread", [](auto&, auto&) { vcl::native::FailThreadStarts(1, 0); }, OpenFault::SystemError},
    {"ReadThread", [](auto&, auto&) { vcl::native::FailThreadStarts(1, 1); }, OpenFault::SystemError},
    {"WriteThread", [](auto&, auto&) { vcl::native::FailThreadStarts(1, 2); }, OpenFault::SystemError},
    // The transmit buffer is made first and must not stay behind.
    {"ReceiveBuffer", [](auto&, auto& p) { p.SetInBuffSize(0xFFFFFFF0u); }, OpenFault::OutOfMemory},
};

class OpenFaultTest : public FaultTest, public testing::WithParamInterface<OpenFault> {};

TEST_P(OpenFaultTest, OpenFailsAndLeavesNothingBehind) {
    const OpenFault& fault = GetParam();
    fault.arrange(driver, *port);
    switch (fault.outcome) {
    case OpenFault::Declined:
        EXPECT_FALSE(port->Open());
        ASSERT_EQ(vcl::native::ShownMessages().size(), 1u);
        EXPECT_EQ(vcl::native::ShownMessages()[0].text,
                  "Error opening com port\nCOM1: the port is in use by another program (system error 5).\n"
                  "A port cannot be shared: the usual cause is a chart or navigation program reading it.");
        vcl::native::ShownMessages().clear();
        break;
    case OpenFault::SystemError:
        EXPECT_THROW(port->Open(), std::system_error);
        break;
    case OpenFault::OutOfMemory:
        EXPECT_THROW(port->Open(), std::bad_alloc);
        break;
    }
    EXPECT_FALSE(port->Connected());
    EXPECT_FALSE(Line().open);
    EXPECT_EQ(driver.LiveEvents(), 4u) << "the workers made are gone";
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(closes, 0);

    // No buffer is left, so both sizes take new values, and the next Open
    // starts afresh with them.
    port->SetInBuffSize(2048);
    port->SetOutBuffSize(1024);
    EXPECT_EQ(port->InBuffSize(), 2048u);
    EXPECT_EQ(port->OutBuffSize(), 1024u);
    ASSERT_TRUE(port->Open());
    EXPECT_EQ(Line().inQueueSize, 2048u);
    EXPECT_EQ(Line().outQueueSize, 1024u);
    driver.PushInput(1, "after");
    EXPECT_TRUE(PumpUntil([&] { return received == "after"; })) << received;
    EXPECT_LT(TimedClose(), CloseLimit);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(vcl::native::ShownMessages().empty());
}

INSTANTIATE_TEST_SUITE_P(EachNeed, OpenFaultTest, testing::ValuesIn(openFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaultTest, AComponentWhoseEventsCannotBeMadeIsNotMade) {
    // Each of the four in turn; without it a worker would spin or never wake.
    for (int made = 0; made < 4; ++made) {
        SCOPED_TRACE(made);
        vcl::TComponent owner(nullptr);
        driver.FailCall(Call::CreateEvent, NotEnoughMemory, 1, made);
        try {
            new TCommPort(&owner);  // the owner would free one that was made
            ADD_FAILURE() << "constructed without an event";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), static_cast<int>(NotEnoughMemory));
            EXPECT_THAT(error.what(), HasSubstr("Unable to create an event for the com port"));
        }
        EXPECT_EQ(driver.LiveEvents(), 4u) << "only the fixture's component's events";
    }
}

}  // namespace
