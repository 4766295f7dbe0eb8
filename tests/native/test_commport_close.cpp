// Close and Open from inside handlers that the workers raised: the worker
// waits for its handler, so the close completes once the handler has
// returned, and never waits for a worker that waits for it.
#include "support/commport_fixture.h"

#include <atomic>

#include "framework/Synchronize.h"
#include "support/watchdog.h"

namespace {

class CommPortCloseTest : public CommPortTest {
protected:
    CommPortCloseTest() {
        port->OnOpen = [this](vcl::TObject*) { ++opened; };
        port->OnClose = [this](vcl::TObject*) { ++closed; };
        vcl::SetSynchronizeWakeHook([this] { ++queued; });
    }
    // Until a worker's synchronised call waits for the main thread.
    void WaitForQueuedCall() {
        while (queued.load() == 0) std::this_thread::sleep_for(1ms);
    }
    bool PumpUntilClosed() {
        return PumpUntil([&] { return !port->Connected() && !Line().open; });
    }

    testsupport::Watchdog watchdog{std::chrono::seconds(60)};
    int opened = 0;
    int closed = 0;
    std::atomic<int> queued{0};
};

TEST_F(CommPortCloseTest, CloseInAHandlerOfEitherWorkerCompletesAfterIt) {
    // Read worker: bytes put straight into the buffer raise no line event,
    // so only the read worker reports them.
    int calls = 0;
    bool closeReturned = false;
    port->OnDataAvail = [&](vcl::TObject*, std::int32_t count) {
        ++calls;
        EXPECT_EQ(count, 3);
        port->Close();
        closeReturned = true;
        EXPECT_EQ(port->ReadChar(), -1) << "the buffered bytes go with the port";
        EXPECT_EQ(closed, 0) << "not while the worker waits for this handler";
    };
    ASSERT_TRUE(port->Open());
    CommPortTestAccess::QueueReceived(*port, "abc");
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_TRUE(closeReturned);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(closed, 1);

    // Status worker: while the read worker waits in its handler, a line
    // event makes the status worker raise the event again, nested.
    calls = 0;
    int depth = 0;
    port->OnDataAvail = [&](vcl::TObject*, std::int32_t) {
        ++calls;
        ++depth;
        if (depth == 1) {
            driver.RaiseEvents(1, serial::EV_RXCHAR);
            EXPECT_TRUE(PumpUntil([&] { return calls == 2; })) << "the status worker's call";
        } else {
            port->Close();
        }
        --depth;
    };
    ASSERT_TRUE(port->Open());
    WaitForStatusWait();
    CommPortTestAccess::QueueReceived(*port, "xyz");
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_EQ(closed, 2);

    // A line-signal handler of the status worker (the opening pass reports CTS).
    port->OnDataAvail = nullptr;
    port->OnCTSSignal = [&](vcl::TObject*) { port->Close(); };
    ASSERT_TRUE(port->Open());
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_EQ(closed, 3);
    EXPECT_EQ(opened, 3);
}

TEST_F(CommPortCloseTest, CloseEnteredAgainWhileCloseWaitsForAWorker) {
    int calls = 0;
    port->OnDataAvail = [&](vcl::TObject*, std::int32_t) {
        ++calls;
        port->Close();  // inside the outer Close's wait for this worker
    };
    ASSERT_TRUE(port->Open());
    CommPortTestAccess::QueueReceived(*port, "abc");
    WaitForQueuedCall();
    port->Close();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(port->Connected());
    EXPECT_EQ(closed, 1);
    PumpFor(50ms);  // the completion queued by the inner Close finds nothing to do
    EXPECT_EQ(closed, 1);

    // And reopened from there: the outer Close opens again when it is done.
    port->OnDataAvail = [&](vcl::TObject*, std::int32_t) {
        port->Close();
        EXPECT_FALSE(port->Open());
    };
    ASSERT_TRUE(port->Open());
    queued = 0;
    CommPortTestAccess::QueueReceived(*port, "abc");
    WaitForQueuedCall();
    port->Close();
    EXPECT_TRUE(port->Connected());
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(opened, 3);
    port->OnDataAvail = nullptr;
}

TEST_F(CommPortCloseTest, OpenDuringAPendingCloseOpensAgainAfterIt) {
    std::string received;
    bool reopen = true;
    port->OnDataAvail = [&](vcl::TObject*, std::int32_t) {
        for (std::int16_t c; (c = port->ReadChar()) != -1;) received += static_cast<char>(c);
        if (!reopen) return;
        reopen = false;
        port->Close();
        EXPECT_FALSE(port->Open()) << "not open yet";
    };
    ASSERT_TRUE(port->Open());
    CommPortTestAccess::QueueReceived(*port, "abc");
    ASSERT_TRUE(PumpUntil([&] { return Line().opens == 2 && port->Connected(); }));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(received, "abc");

    driver.PushInput(1, "after");
    ASSERT_TRUE(PumpUntil([&] { return received == "abcafter"; })) << received;
    port->Close();
    EXPECT_EQ(closed, 2);
}

TEST_F(CommPortCloseTest, CloseFromTheOnOpenOfAReopenAfterAPendingCloseCompletes) {
    port->OnDataAvail = [&](vcl::TObject*, std::int32_t) {
        port->Close();
        port->Open();
    };
    port->OnOpen = [&](vcl::TObject*) {
        if (++opened == 2) port->Close();
    };
    ASSERT_TRUE(port->Open());
    CommPortTestAccess::QueueReceived(*port, "abc");
    ASSERT_TRUE(PumpUntil([&] { return opened == 2 && closed == 2; }));
    EXPECT_FALSE(port->Connected());
    EXPECT_FALSE(Line().open);
}

TEST_F(CommPortCloseTest, OpenOrDestructionRightAfterThePendingCloseFinishesItFirst) {
    port->OnDataAvail = [&](vcl::TObject*, std::int32_t) { port->Close(); };
    std::vector<std::string> order;
    port->OnOpen = [&](vcl::TObject*) { order.push_back("open"); };
    port->OnClose = [&](vcl::TObject*) { order.push_back("close"); };
    ASSERT_TRUE(port->Open());
    CommPortTestAccess::QueueReceived(*port, "abc");
    WaitForQueuedCall();
    ASSERT_TRUE(vcl::CheckSynchronize());  // the handler; its completion stays queued
    EXPECT_TRUE(port->Connected());
    port->OnDataAvail = nullptr;

    EXPECT_TRUE(port->Open());
    EXPECT_EQ(order, (std::vector<std::string>{"open", "close", "open"}));
    PumpFor(50ms);
    EXPECT_EQ(order.size(), 3u) << "the queued completion finds nothing to do";
    EXPECT_EQ(Line().opens, 2);

    // Destruction instead of Open; the completion still queued then runs
    // against a component that is gone and must do nothing.
    port->OnDataAvail = [&](vcl::TObject*, std::int32_t) { port->Close(); };
    queued = 0;
    CommPortTestAccess::QueueReceived(*port, "abc");
    WaitForQueuedCall();
    ASSERT_TRUE(vcl::CheckSynchronize());
    port->OnDataAvail = nullptr;
    port.reset();
    EXPECT_EQ(order.back(), "close");
    EXPECT_EQ(order.size(), 4u);
    EXPECT_FALSE(Line().open);
    PumpFor(50ms);
    port = std::make_unique<TCommPort>(nullptr);  // for the fixture's tear-down
}

}  // namespace
