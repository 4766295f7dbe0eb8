#pragma once
// The network component's only way to the system's sockets: Winsock 2 on
// Windows, POSIX sockets natively. IPv4 only, as the gateways speak it.
// Every socket made here is non-blocking, so that no call holds up a worker
// that has been asked to stop; the waits take a time-out instead.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace netport::sockets {

// A SOCKET on Windows (INVALID_SOCKET is all ones), a descriptor natively.
using Handle = std::intptr_t;
inline constexpr Handle kNoSocket = -1;

void CloseSocket(Handle socket);

class Socket {
public:
    Socket() = default;
    explicit Socket(Handle h) : h_(h) {}
    ~Socket() { reset(); }
    Socket(Socket&& other) noexcept : h_(std::exchange(other.h_, kNoSocket)) {}
    Socket& operator=(Socket&& other) noexcept {
        if (this != &other) reset(std::exchange(other.h_, kNoSocket));
        return *this;
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    Handle get() const { return h_; }
    bool valid() const { return h_ != kNoSocket; }
    void reset(Handle h = kNoSocket) {
        if (h_ != kNoSocket) CloseSocket(h_);
        h_ = h;
    }

private:
    Handle h_ = kNoSocket;
};

struct Address {
    std::array<std::uint8_t, 4> ip{};
    std::uint16_t port = 0;
};
// "192.168.1.5:4001"
std::string AddressText(const Address& address);

// Asked of the system for a UDP socket (it may give less): a gateway's burst
// waits there while the worker is busy.
inline constexpr int kUdpSystemBuffer = 256 * 1024;

// Bound to every interface; empty when the port is taken or not allowed.
Socket OpenUdp(std::uint16_t port);

// The host's first IPv4 address; nothing when the name resolves to none.
// Blocks for as long as the system's resolver takes.
std::optional<Address> Resolve(const std::string& host, std::uint16_t port);

enum class ConnectResult : std::uint8_t { Connected, Refused, Unreachable };
// A socket whose connection is under way; empty when it failed at once
// (`failure` then says how).
Socket StartConnect(const Address& address, ConnectResult& failure);
// Once the socket is writable: how its connection ended.
ConnectResult ConnectOutcome(const Socket& socket);

enum class Readiness : std::uint8_t { Ready, TimedOut, Failed };
Readiness WaitReadable(const Socket& socket, std::chrono::milliseconds timeout);
// Ready also when a connection under way has failed.
Readiness WaitWritable(const Socket& socket, std::chrono::milliseconds timeout);

enum class ReadStatus : std::uint8_t {
    Data,     // `size` bytes (0 for an empty datagram)
    Nothing,  // nothing waiting after all
    Ended,    // the peer closed the stream
    Failed,
};
struct ReadResult {
    ReadStatus status = ReadStatus::Nothing;
    std::size_t size = 0;
};
ReadResult Receive(const Socket& socket, void* buffer, std::size_t size);
// One datagram; with room for 65535 bytes, any datagram whole.
ReadResult ReceiveFrom(const Socket& socket, void* buffer, std::size_t size, Address& sender);

}  // namespace netport::sockets
