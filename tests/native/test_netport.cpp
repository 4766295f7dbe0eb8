// The network source component against loopback peers written here: what
// the UDP listener takes and from whom, what a full buffer drops, how the
// TCP client follows its server through refusal, silence and loss, and
// Close from a handler or during a connection attempt.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "components/NetPort/NetPort.h"
#include "framework/Synchronize.h"
#include "tests/native/support/loopback.h"
#include "tests/native/support/pump.h"
#include "tests/native/support/watchdog.h"

using namespace std::chrono_literals;

namespace netport {
struct NetPortTestAccess {
    // Every byte held, behind a break too.
    static std::uint32_t Buffered(const TNetPort& port) {
        std::lock_guard lock(port.receiveLock_);
        return port.buffer_.Buffered();
    }
};
}  // namespace netport

namespace {

using netport::NetPortTestAccess;
using netport::NetProblem;
using netport::TNetPort;
using namespace testsupport;

constexpr std::string_view kGap = "<gap>";

// The main thread busy elsewhere: no queued call runs meanwhile.
bool WaitWithoutPumping(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// One datagram of a numbered series, whole lines, `size` bytes.
std::string Datagram(int number, std::size_t size) {
    char head[32];
    std::snprintf(head, sizeof head, "$FLOOD,%08d,", number);
    std::string datagram(head);
    while (datagram.size() < size - 2) datagram += static_cast<char>('A' + (number + datagram.size()) % 26);
    return datagram + "\r\n";
}

class NetPortTest : public ::testing::Test {
protected:
    NetPortTest() {
        vcl::SetMainThread();
        port = std::make_unique<TNetPort>(nullptr);
        // Takes every byte offered, as the form does.
        port->OnDataAvail = [this](vcl::TObject* sender, std::int32_t count) {
            EXPECT_EQ(sender, port.get());
            ASSERT_GT(count, 0);
            EXPECT_LE(static_cast<std::uint32_t>(count), TNetPort::kBufferSize);
            ++dataCalls;
            std::string bytes(static_cast<std::size_t>(count), '\0');
            EXPECT_EQ(port->Read(bytes.data(), static_cast<std::uint32_t>(count)), static_cast<std::uint32_t>(count));
            log += bytes;
        };
        port->OnInputGap = [this](vcl::TObject* sender) {
            EXPECT_EQ(sender, port.get());
            ++gaps;
            log += kGap;
        };
    }
    ~NetPortTest() override { port.reset(); }

    bool Open(const std::string& text) {
        const std::optional<netport::NetSource> source = netport::NetSourceFromText(text);
        EXPECT_TRUE(source) << text;
        if (!source) return false;
        port->SetSource(*source);
        return port->Open();
    }
    bool OpenTcp(std::uint16_t server) { return Open("tcp:127.0.0.1:" + std::to_string(server)); }
    // Until the worker listens, so that no datagram is sent to a port not yet bound.
    void OpenUdp(std::uint16_t listen) {
        ASSERT_TRUE(Open("udp:" + std::to_string(listen)));
        ASSERT_TRUE(PumpUntil([&] { return UdpListening(listen); })) << "never bound port " << listen;
    }
    std::uint32_t Buffered() const { return NetPortTestAccess::Buffered(*port); }

    testsupport::Watchdog watchdog{std::chrono::seconds(60)};
    std::string log;  // bytes as the handler took them, kGap where the input broke
    int dataCalls = 0;
    int gaps = 0;
    std::unique_ptr<TNetPort> port;
};

TEST_F(NetPortTest, DatagramsArriveWithTheirSenderNamedAndDistinctSendersCounted) {
    const std::uint16_t listen = UnusedPort(SOCK_DGRAM);
    OpenUdp(listen);
    EXPECT_EQ(port->LastSender(), "");
    EXPECT_EQ(port->Senders(), 0u);
    const UdpPeer a, b;
    std::string sent;
    const struct {
        const UdpPeer& from;
        const char* bytes;
        std::uint32_t senders;
    } steps[] = {
        {a, "$SDDBT,7.8,f,2.4,M,1.3,F*0D\r\n", 1},
        {b, "$SDDPT,2.4,0.5*6B\r\n", 2},
        {a, "", 2},
        {a, "$SDDBT,7.9,f,2.4,M,1.3,F*0C\r\n", 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.bytes);
        step.from.SendTo(listen, step.bytes);
        sent += step.bytes;
        ASSERT_TRUE(PumpUntil([&] { return port->LastSender() == step.from.Name() && log == sent; }))
            << "last sender " << port->LastSender() << ", log " << log;
        EXPECT_EQ(port->Senders(), step.senders);
    }
    EXPECT_EQ(port->Problem(), NetProblem::None);
    EXPECT_EQ(port->Dropped(), 0u);
    EXPECT_EQ(gaps, 0);
}

// A handler entered again from a line's message dispatch takes nothing; the
// bytes it leaves are offered again with no datagram after them.
TEST_F(NetPortTest, AHandlerThatLeavesBytesIsCalledAgainWithoutNewInput) {
    const std::uint16_t listen = UnusedPort(SOCK_DGRAM);
    OpenUdp(listen);
    int calls = 0;
    port->OnDataAvail = [&](vcl::TObject*, std::int32_t count) {
        if (++calls == 1) return;  // leaves them
        std::string bytes(static_cast<std::size_t>(count), '\0');
        port->Read(bytes.data(), static_cast<std::uint32_t>(count));
        log += bytes;
    };
    UdpPeer().SendTo(listen, "$SDDPT,2.4,0.5*6B\r\n");
    ASSERT_TRUE(PumpUntil([&] { return log == "$SDDPT,2.4,0.5*6B\r\n"; })) << calls;
    EXPECT_EQ(calls, 2);

    // Left by a handler entered again inside the first one's dispatch: offered
    // again once the outer one has returned, not in a loop inside it.
    calls = 0;
    log.clear();
    bool outer = false, first = true;
    port->OnDataAvail = [&](vcl::TObject*, std::int32_t count) {
        ++calls;
        if (outer) return;  // entered again: takes nothing
        if (std::exchange(first, false)) {
            outer = true;
            UdpPeer().SendTo(listen, "$SDDPT,2.5,0.5*6A\r\n");
            // The outer handler's message dispatch, until the second datagram's call has run in it.
            for (int i = 0; i < 2000 && calls < 2; ++i) {
                vcl::CheckSynchronize();
                std::this_thread::sleep_for(1ms);
            }
            for (int i = 0; i < 50; ++i) vcl::CheckSynchronize();
            outer = false;
            return;
        }
        std::string bytes(static_cast<std::size_t>(count), '\0');
        port->Read(bytes.data(), static_cast<std::uint32_t>(count));
        log += bytes;
    };
    UdpPeer().SendTo(listen, "$SDDPT,2.4,0.5*6B\r\n");
    ASSERT_TRUE(PumpUntil([&] { return log == "$SDDPT,2.4,0.5*6B\r\n$SDDPT,2.5,0.5*6A\r\n"; })) << calls;
    EXPECT_EQ(calls, 3) << "once, once entered again, once after the outer handler";
}

TEST_F(NetPortTest, AFloodFillsTheBufferOnlySoFarAndDropsWholeDatagramsWhileTheMainThreadIsBusy) {
    constexpr int kCount = 5000;
    constexpr std::size_t kSize = 1024;
    static_assert(TNetPort::kBufferSize % kSize == 0);
    const std::uint16_t listen = UnusedPort(SOCK_DGRAM);
    OpenUdp(listen);
    const UdpPeer sender;
    std::uint32_t mostBuffered = 0;
    for (int i = 0; i < kCount; ++i) {
        sender.SendTo(listen, Datagram(i, kSize));
        // A breath now and then, so that the worker, not the system's buffer, does the dropping.
        if (i % 64 == 63) {
            mostBuffered = std::max(mostBuffered, Buffered());
            std::this_thread::sleep_for(1ms);
        }
    }
    ASSERT_TRUE(WaitWithoutPumping([&] {
        mostBuffered = std::max(mostBuffered, Buffered());
        return port->Dropped() > 0 && Buffered() == TNetPort::kBufferSize;
    })) << "buffered "
        << Buffered() << ", dropped " << port->Dropped();
    EXPECT_EQ(mostBuffered, TNetPort::kBufferSize);
    EXPECT_EQ(dataCalls, 0);

    ASSERT_TRUE(PumpUntil([&] { return dataCalls > 0 && Buffered() == 0; }));
    PumpFor(200ms);  // what the system still held
    ASSERT_EQ(log.size() % kSize, 0u);
    const std::size_t delivered = log.size() / kSize;
    EXPECT_GE(delivered, TNetPort::kBufferSize / kSize);
    EXPECT_LE(delivered + port->Dropped(), static_cast<std::uint64_t>(kCount));
    int last = -1;
    for (std::size_t i = 0; i < delivered; ++i) {
        const std::string_view block = std::string_view(log).substr(i * kSize, kSize);
        const int number = std::atoi(std::string(block.substr(7, 8)).c_str());
        ASSERT_GT(number, last) << "block " << i;
        ASSERT_EQ(block, Datagram(number, kSize)) << "block " << i;
        last = number;
    }
    EXPECT_EQ(gaps, 0);
}

TEST_F(NetPortTest, ADatagramOfSixtyFiveThousandBytesArrivesWhole) {
    const std::uint16_t listen = UnusedPort(SOCK_DGRAM);
    OpenUdp(listen);
    const std::string datagram = Datagram(1, 65000);
    UdpPeer().SendTo(listen, datagram);
    ASSERT_TRUE(PumpUntil([&] { return log.size() >= datagram.size(); }));
    EXPECT_EQ(log, datagram);
    EXPECT_EQ(dataCalls, 1);
    EXPECT_EQ(port->Dropped(), 0u);
}

TEST_F(NetPortTest, AServerThatGoesAndComesBackGivesOneGapBetweenItsConnections) {
    // The first connection ends inside a sentence.
    const std::string first = "$SDDBT,7.8,f,2.4,M,1.3,F*0D\r\n$SDDBT,7.";
    const std::string second = "$SDDPT,2.4,0.5*6B\r\n";
    // Pumped: each part is offered as it comes. Not pumped: both parts wait in
    // the buffer, and their calls in the queue, until the main thread is back.
    for (const bool pumped : {true, false}) {
        SCOPED_TRACE(pumped ? "pumped" : "not pumped");
        log.clear();
        dataCalls = 0;
        gaps = 0;
        const auto wait = [pumped](const std::function<bool()>& done) {
            return pumped ? PumpUntil(done) : WaitWithoutPumping(done);
        };
        auto server = std::make_unique<TcpServer>();
        const std::uint16_t at = server->Port();
        ASSERT_TRUE(OpenTcp(at));
        ASSERT_TRUE(server->Accept());
        server->Send(first);
        ASSERT_TRUE(wait([&] { return Buffered() + log.size() == first.size(); }));
        server.reset();
        ASSERT_TRUE(wait([&] { return port->Problem() == NetProblem::Lost; }));
        server = std::make_unique<TcpServer>(at);
        ASSERT_TRUE(server->Accept()) << "no reconnect";
        server->Send(second);
        if (!pumped) {
            ASSERT_TRUE(WaitWithoutPumping([&] { return Buffered() == first.size() + second.size(); }));
            EXPECT_EQ(dataCalls + gaps, 0);
        }

        ASSERT_TRUE(PumpUntil([&] { return log.ends_with(second); })) << log;
        EXPECT_EQ(log, first + std::string(kGap) + second);
        EXPECT_EQ(gaps, 1);
        EXPECT_EQ(port->Problem(), NetProblem::None);
        EXPECT_EQ(port->LastSender(), LoopbackName(at));
        port->Close();
    }
}

TEST_F(NetPortTest, ASilentServerIsConnectedWithNoProblemAndNoBytes) {
    TcpServer server;
    ASSERT_TRUE(OpenTcp(server.Port()));
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(PumpUntil([&] { return port->LastSender() == LoopbackName(server.Port()); }));
    PumpFor(300ms);  // room for a wrong event
    EXPECT_EQ(port->Problem(), NetProblem::None);
    EXPECT_TRUE(port->Connected());
    EXPECT_EQ(dataCalls + gaps, 0);
    EXPECT_EQ(port->ReadChar(), -1);
}

TEST_F(NetPortTest, ARefusedConnectionIsReportedAndTriedAgainUntilAServerAppears) {
    const std::uint16_t at = UnusedPort(SOCK_STREAM);
    ASSERT_TRUE(OpenTcp(at));
    ASSERT_TRUE(PumpUntil([&] { return port->Problem() == NetProblem::Refused; }));
    EXPECT_EQ(port->LastSender(), "");
    TcpServer server(at);
    ASSERT_TRUE(server.Accept()) << "not tried again";
    server.Send("$SDDPT,2.4,0.5*6B\r\n");
    ASSERT_TRUE(PumpUntil([&] { return log == "$SDDPT,2.4,0.5*6B\r\n"; })) << log;
    EXPECT_EQ(port->Problem(), NetProblem::None);
    EXPECT_EQ(gaps, 0) << "nothing came before: no break";
}

TEST_F(NetPortTest, AHostNameIsResolvedOrReportedAsNotFound) {
    TcpServer server;
    ASSERT_TRUE(Open("tcp:localhost:" + std::to_string(server.Port())));
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(PumpUntil([&] { return port->LastSender() == LoopbackName(server.Port()); }));
    port->Close();

    ASSERT_TRUE(Open("tcp:no-such-host.invalid"));
    ASSERT_TRUE(PumpUntil([&] { return port->Problem() == NetProblem::NotFound; }));
    EXPECT_EQ(port->LastSender(), "");
}

TEST_F(NetPortTest, AServerThatFillsTheBufferWithoutALineEndHasItsFurtherReadsDroppedAsABreak) {
    std::string stream(TNetPort::kBufferSize + 48 * 1024, '\0');
    for (std::size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<char>('a' + i % 26);
    const std::string tail = "$SDDPT,2.4,0.5*6B\r\n";
    TcpServer server;
    ASSERT_TRUE(OpenTcp(server.Port()));
    ASSERT_TRUE(server.Accept());
    server.Send(stream);
    ASSERT_TRUE(WaitWithoutPumping([&] { return port->Dropped() > 0; }));
    EXPECT_EQ(Buffered(), TNetPort::kBufferSize);

    ASSERT_TRUE(PumpUntil([&] { return gaps > 0; }));
    server.Send(tail);
    ASSERT_TRUE(PumpUntil([&] { return log.ends_with(tail); }));
    // What filled the buffer comes whole, then the break, then what followed
    // the last dropped read: none of it joined to the bytes before the break.
    const std::string before = stream.substr(0, TNetPort::kBufferSize) + std::string(kGap);
    ASSERT_EQ(log.substr(0, before.size()), before);
    EXPECT_TRUE((stream + tail).ends_with(log.substr(before.size())));
    EXPECT_EQ(gaps, 1);
    EXPECT_EQ(port->Problem(), NetProblem::None);
}

TEST_F(NetPortTest, CloseInsideADataAvailHandlerReturnsAndOpenAfterCloseReceivesAgain) {
    testsupport::Watchdog hang(std::chrono::seconds(10));
    const std::uint16_t listen = UnusedPort(SOCK_DGRAM);
    const UdpPeer sender;
    const auto takeAll = port->OnDataAvail;
    OpenUdp(listen);
    bool closed = false;
    port->OnDataAvail = [&](vcl::TObject*, std::int32_t) {
        port->Close();
        closed = true;
        EXPECT_EQ(port->ReadChar(), -1) << "the bytes go with Close";
    };
    sender.SendTo(listen, "$SDDPT,2.4,0.5*6B\r\n");
    ASSERT_TRUE(PumpUntil([&] { return closed; }));
    EXPECT_FALSE(port->Connected());

    port->OnDataAvail = takeAll;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        log.clear();
        OpenUdp(listen);
        sender.SendTo(listen, "$SDDPT,2.4,0.5*6B\r\n");
        ASSERT_TRUE(PumpUntil([&] { return log == "$SDDPT,2.4,0.5*6B\r\n"; })) << log;
        port->Close();
        EXPECT_FALSE(port->Connected());
    }
}

TEST_F(NetPortTest, CallsQueuedBeforeCloseDoNothingInTheNextRun) {
    auto server = std::make_unique<TcpServer>();
    const std::uint16_t at = server->Port();
    ASSERT_TRUE(OpenTcp(at));
    ASSERT_TRUE(server->Accept());
    server->Send("$SDDBT,7.");
    ASSERT_TRUE(WaitWithoutPumping([&] { return Buffered() > 0; }));
    server.reset();
    // A data-available call and a gap call now wait in the queue.
    ASSERT_TRUE(WaitWithoutPumping([&] { return port->Problem() == NetProblem::Lost; }));
    port->Close();

    server = std::make_unique<TcpServer>(at);
    ASSERT_TRUE(OpenTcp(at));
    ASSERT_TRUE(server->Accept());
    server->Send("$SDDPT,2.4,0.5*6B\r\n");
    ASSERT_TRUE(PumpUntil([&] { return log == "$SDDPT,2.4,0.5*6B\r\n"; })) << log;
    EXPECT_EQ(gaps, 0);
}

TEST_F(NetPortTest, CloseWhileConnectingReturnsPromptly) {
    testsupport::Watchdog hang(std::chrono::seconds(5));  // well inside the connection's own time-out
    // A server whose backlog is full ignores further connection requests: they stay under way.
    TcpServer server(0, 0);
    std::vector<Fd> waiting;
    bool stalled = false;
    for (int i = 0; i < 16 && !stalled; ++i) {
        Fd client(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        const sockaddr_in to = Loopback(server.Port());
        ::connect(client.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to);
        pollfd entry{client.get(), POLLOUT, 0};
        stalled = ::poll(&entry, 1, 200) == 0;
        waiting.push_back(std::move(client));
    }
    ASSERT_TRUE(stalled) << "the system took every connection";

    ASSERT_TRUE(OpenTcp(server.Port()));
    PumpFor(300ms);
    EXPECT_EQ(port->Problem(), NetProblem::None);
    EXPECT_EQ(port->LastSender(), "") << "connected after all";
    port->Close();
    EXPECT_FALSE(port->Connected());
}

}  // namespace
