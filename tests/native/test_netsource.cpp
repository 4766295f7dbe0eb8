// The Port field's network texts: which ask for a network source, and the
// source each names.
#include <gtest/gtest.h>

#include <string>

#include "components/NetPort/NetSource.h"

namespace {

using netport::NetSource;

// Each text goes through NetSourceFromText, and the Name() of the source found is read back
// through it. The table shows the rules: outer blanks go, the scheme matches in either case and
// comes out lower, a host keeps its case, a port runs from 1 to 65535 without its leading zeros,
// and a missing port becomes 10110. So " TCP:Gateway.Local:2000 " gives "tcp:Gateway.Local:2000",
// while a colon with no port after it names nothing.
TEST(NetSourceTest, ATextNamesItsSourceOrNone) {
    const struct {
        const char* text;
        const char* name;  // null: names no source
    } cases[] = {
        {"udp", "udp:10110"},
        {"udp:10110", "udp:10110"},
        {"UDP:2000", "udp:2000"},
        {"  Udp:1  ", "udp:1"},
        {"udp:65535", "udp:65535"},
        {"udp:02000", "udp:2000"},
        {"tcp:192.168.1.1:10110", "tcp:192.168.1.1:10110"},
        {"tcp:gateway.local", "tcp:gateway.local:10110"},
        {"tcp:localhost:2000", "tcp:localhost:2000"},
        {" TCP:Gateway.Local:2000 ", "tcp:Gateway.Local:2000"},
        {"udp:", nullptr},
        {"udp:0", nullptr},
        {"udp:65536", nullptr},
        {"udp:99999999999999999999", nullptr},
        {"udp:abc", nullptr},
        {"udp:-1", nullptr},
        {"udp:+5", nullptr},
        {"udp: 10110", nullptr},
        {"udp:10110:5", nullptr},
        {"tcp", nullptr},
        {"tcp:", nullptr},
        {"tcp::10110", nullptr},
        {"tcp: :10110", nullptr},
        {"tcp:my host:10110", nullptr},
        {"tcp:host:", nullptr},
        {"tcp:host:0", nullptr},
        {"tcp:host:10110x", nullptr},
        {"tcp:host:1:2", nullptr},
        {"udpx", nullptr},
        {"tcp10110", nullptr},
        {"COM3", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + '"');
        const std::optional<NetSource> source = netport::NetSourceFromText(c.text);
        if (c.name) {
            // ASSERT rather than EXPECT, since the next lines dereference the optional.
            ASSERT_TRUE(source);
            EXPECT_EQ(source->Name(), c.name);
            // The name is a text that gives the same source back.
            EXPECT_EQ(netport::NetSourceFromText(source->Name()), source);
        } else {
            EXPECT_FALSE(source);
        }
    }
}

// IsNetText is wider than NetSourceFromText: the text needs only the whole word udp or tcp, alone
// or before a colon. "udp:abc" and "tcp" are net texts here though the test above finds no source
// in them, while "udpx" and "tcpip" are not.
TEST(NetSourceTest, ANetTextIsOneThatAsksForUdpOrTcpEvenWhenItNamesNoSource) {
    const struct {
        const char* text;
        bool net;
    } cases[] = {
        {"udp", true}, {"UDP:2000", true}, {" tcp: ", true}, {"tcp:", true},   {"Tcp::10110", true}, {"udp:abc", true},
        {"tcp", true}, {"udpx", false},    {"tcpip", false}, {"ud", false},    {"com1", false},      {"8", false},
        {"", false},   {"   ", false},     {"xudp", false},  {"u d p", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + '"');
        EXPECT_EQ(netport::IsNetText(c.text), c.net);
    }
}

}  // namespace
