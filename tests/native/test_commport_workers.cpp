// Worker threads against the main thread: failing handlers, Close while a
// worker waits for its handler, and the transmit worker.
#include "support/commport_fixture.h"

#include <stdexcept>

#include "framework/Synchronize.h"

namespace {

using serial::scripted::Call;

TEST_F(CommPortTest, AHandlersErrorEndsItsWorkerAndTheComponentStillClosesAndReopens) {
    // No line events: only the read worker raises OnDataAvail.
    driver.FailCall(Call::WaitCommEvent, serial::ERROR_NOT_SUPPORTED);
    int calls = 0;
    port->OnDataAvail = [&](vcl::TObject*, std::int32_t) {
        ++calls;
        throw std::runtime_error("handler failed");
    };
    ASSERT_TRUE(port->Open());
    driver.PushInput(1, "first");
    ASSERT_TRUE(PumpUntil([&] { return calls == 1; }));
    driver.PushInput(1, "second");
    PumpFor(300ms);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Line().inputQueued, 6u) << "the read worker has ended";
    EXPECT_EQ(port->Read(nullptr, 0), 0u);
    EXPECT_EQ(Drain(), "first");
    port->Close();
    EXPECT_FALSE(Line().open);

    std::string received;
    port->OnDataAvail = [&](vcl::TObject*, std::int32_t) { received += Drain(); };
    ASSERT_TRUE(port->Open());
    ASSERT_TRUE(PumpUntil([&] { return received == "second"; })) << received;
    port->Close();

    // The same for the status worker: its handler fails at the opening pass.
    driver.ClearFailures();
    int cts = 0;
    port->OnCTSSignal = [&](vcl::TObject*) {
        ++cts;
        throw std::runtime_error("handler failed");
    };
    ASSERT_TRUE(port->Open());
    ASSERT_TRUE(PumpUntil([&] { return cts == 1; }));
    driver.RaiseEvents(1, serial::EV_CTS);
    PumpFor(250ms);
    EXPECT_EQ(cts, 1);
    received.clear();
    driver.PushInput(1, "still read");
    ASSERT_TRUE(PumpUntil([&] { return received == "still read"; }));
    port->Close();
    EXPECT_FALSE(Line().open);
}

// Close on the main thread while a worker waits for its handler to run
// there: Close runs the call while it waits for the worker.
TEST_F(CommPortTest, CloseCompletesWhileAWorkerWaitsInASynchronisedCall) {
    std::atomic<int> queued{0};
    vcl::SetSynchronizeWakeHook([&] { ++queued; });
    std::vector<std::string> order;
    port->OnClose = [&](vcl::TObject*) { order.push_back("close"); };

    // The read worker, blocked in OnDataAvail.
    port->OnDataAvail = [&](vcl::TObject*, std::int32_t count) {
        order.push_back("data " + std::to_string(count));
        Drain();
    };
    ASSERT_TRUE(port->Open());
    driver.PushInput(1, "xyz");
    while (queued.load() == 0) std::this_thread::sleep_for(1ms);
    port->Close();
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "data 3");
    EXPECT_EQ(order.back(), "close");

    // The status worker, blocked in its opening pass when Open returns.
    order.clear();
    port->OnDataAvail = nullptr;
    port->OnCTSSignal = [&](vcl::TObject*) { order.push_back("cts"); };
    ASSERT_TRUE(port->Open());
    EXPECT_TRUE(order.empty());
    port->Close();
    EXPECT_EQ(order, (std::vector<std::string>{"cts", "close"}));
}

TEST_F(CommPortTest, TheWriteWorkerSendsEveryQueuedByteInOrder) {
    ASSERT_TRUE(port->Open());
    driver.SetWriteLimit(4);  // the device takes part of each write
    driver.FailCall(Call::WriteFile, serial::ERROR_INVALID_PARAMETER, 2);
    const std::string text = "$SDDBT,7.3,f,2.2,M,1.2,F*3B\r\n";
    CommPortTestAccess::QueueForTransmit(*port, text);
    std::string sent;
    ASSERT_TRUE(PumpUntil(
        [&] {
            sent += driver.TakeOutput(1);
            return sent.size() >= text.size();
        },
        10s));
    EXPECT_EQ(sent, text);
    EXPECT_EQ(CommPortTestAccess::TransmitCount(*port), 0u);
    port->Close();
}

}  // namespace
