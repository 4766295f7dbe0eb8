// The receive path: driver queue -> receive buffer -> OnDataAvail -> ReadChar.
#include "support/commport_fixture.h"

#include <algorithm>
#include <iterator>

namespace {

// As the driver completes reads: at once, or pending and then completed.
class ReceiveTest : public CommPortTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ReceiveTest, BytesReachTheHandlerOnTheMainThreadWithTheBufferedCount) {
    driver.SetCompleteLater(GetParam());
    const auto mainId = std::this_thread::get_id();
    std::vector<std::int32_t> counts;
    std::string received;
    port->OnDataAvail = [&](vcl::TObject* sender, std::int32_t count) {
        EXPECT_EQ(sender, port.get());
        EXPECT_EQ(std::this_thread::get_id(), mainId);
        counts.push_back(count);
        received += Drain();
    };
    ASSERT_TRUE(port->Open());

    // 0 and 255 are bytes like any other; only -1 means empty.
    const std::string sentence = std::string("$SDDBT,7.3,f,2.2,M,1.2,F*3B\r\n") + '\0' + '\xFF';
    driver.PushInput(1, sentence);
    ASSERT_TRUE(PumpUntil([&] { return received.size() == sentence.size(); }));
    EXPECT_EQ(received, sentence);
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.front(), static_cast<std::int32_t>(sentence.size()));
    // A second raise for the same bytes (read and status workers) finds them gone.
    for (std::size_t i = 1; i < counts.size(); ++i) EXPECT_EQ(counts[i], 0);

    received.clear();
    driver.PushInput(1, "\xFF");
    ASSERT_TRUE(PumpUntil([&] { return !received.empty(); }));
    EXPECT_EQ(static_cast<unsigned char>(received[0]), 255);
}

INSTANTIATE_TEST_SUITE_P(Completion, ReceiveTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Pending" : "AtOnce"; });

TEST_F(CommPortTest, AHandlerThatLeavesBytesIsCalledAgainWithoutNewInput) {
    std::vector<std::int32_t> counts;
    std::string received;
    port->OnDataAvail = [&](vcl::TObject*, std::int32_t count) {
        counts.push_back(count);
        if (count > 0) received += static_cast<char>(port->ReadChar());
    };
    ASSERT_TRUE(port->Open());
    driver.PushInput(1, "abcd");
    ASSERT_TRUE(PumpUntil([&] { return received.size() == 4; }));
    EXPECT_EQ(received, "abcd");
    // Every count seen is what was still buffered: 4, 3, 2, 1 in turn.
    // (A second raise for bytes already taken may pass 0.)
    std::vector<std::int32_t> distinct;
    std::copy_if(counts.begin(), counts.end(), std::back_inserter(distinct), [](std::int32_t c) { return c > 0; });
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct, (std::vector<std::int32_t>{4, 3, 2, 1})) << ::testing::PrintToString(counts);
}

TEST_F(CommPortTest, AFullReceiveBufferLosesNothingAndTakesMoreAsItEmpties) {
    port->SetInBuffSize(64);
    ASSERT_TRUE(port->Open());  // no handler: bytes wait for Read
    std::string sent;
    for (int i = 0; i < 128; ++i) sent += static_cast<char>(i * 7);

    ASSERT_EQ(driver.PushInput(1, sent.substr(0, 64)), 64u);
    ASSERT_TRUE(PumpUntil([&] { return Line().inputQueued == 0; }));
    ASSERT_EQ(driver.PushInput(1, sent.substr(64)), 64u);
    PumpFor(250ms);
    EXPECT_EQ(Line().inputQueued, 64u) << "further input waits in the driver";

    std::string received;
    char chunk[80];
    ASSERT_EQ(port->Read(chunk, 0), 0u);
    ASSERT_EQ(port->Read(chunk, 10), 10u);
    received.append(chunk, 10);
    ASSERT_TRUE(PumpUntil([&] { return Line().inputQueued == 54; }));

    // More than is buffered: exactly what is buffered.
    ASSERT_EQ(port->Read(chunk, sizeof chunk), 64u);
    received.append(chunk, 64);
    ASSERT_TRUE(PumpUntil([&] { return Line().inputQueued == 0; }));
    ASSERT_TRUE(PumpUntil([&] {
        received += Drain();
        return received.size() >= sent.size();
    }));
    EXPECT_EQ(received, sent);
}

// Wine on a pseudo-terminal: WaitCommEvent and GetCommModemStatus fail, reads
// complete through GetOverlappedResult; the read worker's poll carries the bytes.
TEST_F(CommPortTest, BytesArriveThroughThePollWhenTheDriverReportsNoEvents) {
    driver.FailCall(serial::scripted::Call::WaitCommEvent, serial::ERROR_NOT_SUPPORTED);
    driver.FailCall(serial::scripted::Call::GetCommModemStatus, serial::ERROR_NOT_SUPPORTED);
    driver.SetCompleteLater(true);
    int modemEvents = 0;
    port->OnCTSSignal = [&](vcl::TObject*) { ++modemEvents; };
    std::string received;
    port->OnDataAvail = [&](vcl::TObject*, std::int32_t) { received += Drain(); };
    ASSERT_TRUE(port->Open());
    for (const char* part : {"$SDDPT,3.4,0.5*5E", "\r\n"}) {
        const std::string before = received;
        driver.PushInput(1, part);
        ASSERT_TRUE(PumpUntil([&] { return received == before + part; })) << received;
    }
    EXPECT_EQ(modemEvents, 0);
}

}  // namespace

namespace {

// A handler that changes the rate mid-read: what it had not taken came at the
// old rate and goes, in the buffer and in the driver; the same rate set
// again keeps everything.
TEST_F(CommPortTest, ARateChangeDropsWhatCameAtTheOldRate) {
    for (const bool change : {true, false}) {
        SCOPED_TRACE(change ? "a new rate" : "the same rate");
        port->SetBaudRate(commport::br4800);
        std::string received;
        bool set = false;
        port->OnDataAvail = [&](vcl::TObject*, std::int32_t count) {
            if (count <= 0) return;
            received += static_cast<char>(port->ReadChar());
            if (!std::exchange(set, true)) {
                driver.PushInput(1, "queued");
                port->SetBaudRate(change ? commport::br38400 : commport::br4800);
            }
            received += Drain();
        };
        ASSERT_TRUE(port->Open());
        driver.PushInput(1, "old");
        ASSERT_TRUE(PumpUntil([&] { return set; }));
        PumpFor(std::chrono::milliseconds(300));
        driver.PushInput(1, "new");
        ASSERT_TRUE(PumpUntil([&] { return received.ends_with("new"); })) << received;
        EXPECT_EQ(received, change ? "onew" : "oldqueuednew");
        EXPECT_EQ(driver.State(1).dcb.BaudRate, change ? 38400u : 4800u);
        port->Close();
    }
}

}  // namespace
