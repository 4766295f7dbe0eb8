// The main form reading a network source instead of the serial port: the
// same road from a loopback peer's datagrams or stream to the recording
// host, the status line naming the sender and a second one, the causes
// worded for the network, and a lost connection that ends the line under
// way without a click.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "framework/native/NativeClock.h"
#include "framework/native/NativeUi.h"
#include "tests/native/support/loopback.h"
#include "tests/native/support/road_fixture.h"

namespace {

using namespace std::chrono_literals;
using testsupport::TcpServer;
using testsupport::UdpPeer;

class NetworkRoadTest : public testsupport::RoadFixture {
protected:
    std::string Status() { return form->LineStatus->Text(); }
    bool PumpUntilStatus(const std::string& part) {
        return PumpUntil([&] {
            vcl::native::AdvanceTime(1000ms);
            return Status().find(part) != std::string::npos;
        });
    }
};

TEST_F(NetworkRoadTest, DatagramsFromTwoSendersReachTheHostAndTheStatusLineNamesThem) {
    const std::uint16_t port = testsupport::UnusedPort(SOCK_DGRAM);
    CreateForm();
    Start("udp:" + std::to_string(port), "not a rate: the baud field plays no part");
    ASSERT_TRUE(vcl::native::ShownMessages().empty()) << vcl::native::ShownMessages()[0].text;
    ASSERT_TRUE(form->NetPort1->Connected());
    EXPECT_FALSE(driver.State(1).open) << "no serial port is opened for a network source";

    UdpPeer first, second;
    // Wait for the listener, then one datagram with two sentences, one with a line cut in two.
    ASSERT_TRUE(PumpUntil([&] { return testsupport::UdpListening(port); }));
    first.SendTo(port, "$SDDPT,4.5,0.0*56\r\n$SDDBT,10.0,f,3.05,M,1.7,F\r\n");
    ASSERT_TRUE(PumpUntilDepths(2));
    first.SendTo(port, "$SDDPT,2.");
    second.SendTo(port, "5,0.0\r\n");
    ASSERT_TRUE(PumpUntilDepths(3));
    EXPECT_EQ(host.depths, (std::vector<double>{4.5, 3.05, 2.5})) << "datagrams are a byte stream, as a gateway's are";

    ASSERT_TRUE(PumpUntilStatus("(2 senders)")) << Status();
    EXPECT_EQ(Status().rfind("udp:" + std::to_string(port) + ": ", 0), 0u) << Status();
    EXPECT_NE(Status().find(", 3 sent, from " + second.Name() + " (2 senders)"), std::string::npos) << Status();

    Stop();
    EXPECT_FALSE(form->NetPort1->Connected());
    DestroyForm();
    EXPECT_NE(ReadSettings().find("Com Port=udp:" + std::to_string(port) + "\r\n"), std::string::npos);
}

// The server goes while a sentence is under way and comes back: the part
// sent before is never joined to what follows, the title names the loss
// meanwhile, and depths come again without a click.
TEST_F(NetworkRoadTest, ATcpServerThatGoesAndComesBack) {
    auto server = std::make_unique<TcpServer>();
    const std::uint16_t port = server->Port();
    auto& f = CreateForm();
    Start("tcp:127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(server->Accept());
    server->Send("$SDDPT,4.5,0.0*56\r\n$SDDPT,7.");
    ASSERT_TRUE(PumpUntil([&] { return unit1::RxLine == "$SDDPT,7."; }));

    server.reset();  // the gateway restarts: connection and listener go
    ASSERT_TRUE(PumpUntil([&] { return unit1::RxLine.empty(); })) << "the loss ends the line under way";
    ASSERT_TRUE(PumpUntil([&] {
        vcl::native::AdvanceTime(1000ms);
        return f.Caption().find("; connection") != std::string::npos;
    })) << f.Caption();
    EXPECT_EQ(f.Caption().rfind("Bathyra 2.01 - Depth = 4.50 m (no data for ", 0), 0u) << f.Caption();

    server = std::make_unique<TcpServer>(port);
    ASSERT_TRUE(server->Accept(10s)) << "reconnected by itself";
    server->Send("5,0.0*54\r\n$SDDPT,3.5,0.0*57\r\n");
    ASSERT_TRUE(PumpUntilDepths(2));
    PumpFor(100ms);
    EXPECT_EQ(host.depths, (std::vector<double>{4.5, 3.5}));
    EXPECT_EQ(Logged(), (std::vector<std::string>{"$SDDPT,4.5,0.0*56", "5,0.0*54", "$SDDPT,3.5,0.0*57"}));
    EXPECT_EQ(f.Caption(), "Bathyra 2.01 - Depth = 3.50 m");
    DestroyForm();
}

TEST_F(NetworkRoadTest, TheCausesAreWordedForTheNetwork) {
    const struct {
        const char* what;
        std::string port;
        std::string cause;
    } cases[] = {
        {"a silent listener", "udp:" + std::to_string(testsupport::UnusedPort(SOCK_DGRAM)),
         "; no datagram arrives: Wi-Fi, gateway or port?)"},
        {"a refused connection", "tcp:127.0.0.1:" + std::to_string(testsupport::UnusedPort(SOCK_STREAM)),
         "; connection refused by 127.0.0.1:"},
        {"a name that resolves nowhere", "tcp:no-such-host.invalid", "; no-such-host.invalid not found)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& f = CreateForm();
        Start(c.port);
        ASSERT_TRUE(PumpUntil([&] {
            vcl::native::AdvanceTime(1000ms);
            return f.Caption().find(c.cause) != std::string::npos;
        })) << f.Caption();
        const std::string title = f.Caption();
        const std::string cause = title.substr(title.find("; ") + 2, title.size() - title.find("; ") - 3);
        vcl::native::AdvanceTime(1000ms);
        EXPECT_TRUE(Status().ends_with("; " + cause)) << Status() << " | " << title;
        DestroyForm();
    }
}

TEST_F(NetworkRoadTest, ANetworkTextThatNamesNoSourceIsNamedAndStartDoesNothing) {
    for (const char* text : {"tcp:", "udp:0", "tcp:host:99999", "udp:10110:5"}) {
        SCOPED_TRACE(text);
        vcl::native::ShownMessages().clear();
        CreateForm();
        Start(text);
        ASSERT_EQ(vcl::native::ShownMessages().size(), 1u);
        EXPECT_EQ(vcl::native::ShownMessages()[0].text.rfind(std::string("The network source \"") + text + "\"", 0),
                  0u);
        EXPECT_FALSE(form->NetPort1->Connected());
        EXPECT_TRUE(host.calls.empty());
        DestroyForm();
        host.calls.clear();
    }
}

}  // namespace
