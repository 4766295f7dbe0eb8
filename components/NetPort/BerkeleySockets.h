#pragma once
// What the two socket seams share: Winsock 2 keeps the Berkeley names for
// IPv4 addresses and for the resolver. Included by the seams only.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cstring>
#include <optional>
#include <string>

#include "components/NetPort/Sockets.h"

namespace netport::sockets::berkeley {

inline sockaddr_in SocketAddress(const Address& address) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(address.port);
    std::memcpy(&in.sin_addr, address.ip.data(), address.ip.size());
    return in;
}

inline Address FromSocketAddress(const sockaddr_in& in) {
    Address address;
    std::memcpy(address.ip.data(), &in.sin_addr, address.ip.size());
    address.port = ntohs(in.sin_port);
    return address;
}

inline std::optional<Address> ResolveIpv4(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
    Address address = FromSocketAddress(*reinterpret_cast<const sockaddr_in*>(found->ai_addr));
    ::freeaddrinfo(found);
    address.port = port;
    return address;
}

}  // namespace netport::sockets::berkeley
