/*
 * Words the reason for missing depths when the source is a network one. A problem reported by the
 * connection is answered first; only without one does the cause drawn from the line counts choose
 * the text.
 */
#include "app/NetCause.h"

namespace netcause {

namespace {
std::string Address(const netport::NetSource& s) { return s.host + ":" + std::to_string(s.port); }
}  // namespace

std::string CauseText(linestats::Cause cause, netport::NetProblem problem, const netport::NetSource& source) {
    using netport::NetProblem;
    const bool udp = source.kind == netport::NetSource::Kind::Udp;
    switch (problem) {
    case NetProblem::NotFound:
        return source.host + " not found";
    case NetProblem::Refused:
        return "connection refused by " + Address(source);
    case NetProblem::Unreachable:
        return "no answer from " + Address(source);
    case NetProblem::Lost:
        return "connection to " + Address(source) + " lost: reconnecting";
    case NetProblem::CannotListen:
        return "UDP port " + std::to_string(source.port) + " cannot be opened: in use by another program?";
    case NetProblem::None:
        // None must break, not return: it is the way on to the second switch.
        break;
    }
    switch (cause) {
    case linestats::Cause::NothingArrives:
        return udp ? "no datagram arrives: Wi-Fi, gateway or port?" : "nothing arrives from " + Address(source);
    case linestats::Cause::Unreadable:
        return "unreadable: not NMEA 0183?";
    // The remaining causes keep the wording of linestats, copied into a string.
    default:
        return std::string(linestats::CauseText(cause));
    }
}

}  // namespace netcause
