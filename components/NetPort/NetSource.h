#pragma once
// A network source as the Config page's Port field names it: "udp:PORT"
// (listen for datagrams on every interface) or "tcp:HOST:PORT" (connect to
// a stream); "udp" and "tcp:HOST" alone mean 10110, the port registered
// for NMEA 0183 over IP. Portable.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace netport {

inline constexpr std::uint16_t kNmeaPort = 10110;

struct NetSource {
    enum class Kind : std::uint8_t { Udp, Tcp };
    Kind kind = Kind::Udp;
    std::string host;  // TCP only: a name or an address
    std::uint16_t port = kNmeaPort;

    // "udp:10110", "tcp:gateway.local:10110": as the user would type it.
    std::string Name() const;
    bool operator==(const NetSource&) const = default;
};

// Whether the text asks for a network source at all: it begins with "udp"
// or "tcp" (any letter case) followed by nothing or ":".
bool IsNetText(std::string_view text);
// The source a network text names; nothing when it names none (a port of
// 0 or above 65535, no host, a blank host, anything after the port).
std::optional<NetSource> NetSourceFromText(std::string_view text);

}  // namespace netport
