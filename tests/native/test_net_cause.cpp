// The stale mark's causes for a network source: the component's problem
// outranks the counts, and the counts' causes lose their baud rate.
#include <gtest/gtest.h>

#include "app/NetCause.h"

namespace {

using linestats::Cause;
using netport::NetProblem;
using netport::NetSource;

// The problem is looked at first: a lost connection is named even when the counts say Unreadable.
// With no problem, the cause picks the words, and for NothingArrives the kind of source does too.
TEST(NetCauseTest, EachProblemAndCauseHasItsWords) {
    // A listener has no peer to name, so its texts mention at most the port, and only when that
    // cannot be opened.
    const NetSource udp{NetSource::Kind::Udp, "", 10110};
    // Host and port appear together in the connection texts, but a failed name lookup names the
    // host alone, as the port plays no part in it.
    const NetSource tcp{NetSource::Kind::Tcp, "gateway.local", 2000};
    const struct {
        Cause cause;
        NetProblem problem;
        // A reference, so both sources must be declared before the table and outlive it.
        const NetSource& source;
        const char* text;
    } cases[] = {
        {Cause::NothingArrives, NetProblem::None, udp, "no datagram arrives: Wi-Fi, gateway or port?"},
        {Cause::NothingArrives, NetProblem::None, tcp, "nothing arrives from gateway.local:2000"},
        {Cause::NothingArrives, NetProblem::NotFound, tcp, "gateway.local not found"},
        {Cause::NothingArrives, NetProblem::Refused, tcp, "connection refused by gateway.local:2000"},
        {Cause::NothingArrives, NetProblem::Unreachable, tcp, "no answer from gateway.local:2000"},
        {Cause::Unreadable, NetProblem::Lost, tcp, "connection to gateway.local:2000 lost: reconnecting"},
        {Cause::NothingArrives, NetProblem::CannotListen, udp,
         "UDP port 10110 cannot be opened: in use by another program?"},
        {Cause::Unreadable, NetProblem::None, udp, "unreadable: not NMEA 0183?"},
        {Cause::NoDepthSentence, NetProblem::None, tcp, "no DBT or DPT sentence: sounder output?"},
        {Cause::ChecksumsWrong, NetProblem::None, udp, "checksums wrong: sounder fault, or Verify Checksums"},
        {Cause::None, NetProblem::None, udp, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(netcause::CauseText(c.cause, c.problem, c.source), c.text) << c.text;
}

}  // namespace
