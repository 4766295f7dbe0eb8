#pragma once
// Loopback peers for the tests of network sources: a UDP sender, a TCP
// server that can go and come back on its port, and the kernel's view of a
// listener. POSIX sockets on 127.0.0.1 only.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace testsupport {

using namespace std::chrono_literals;

// A socket of the test's own peers.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) reset(std::exchange(other.fd_, -1));
        return *this;
    }
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

inline sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

inline Fd BoundSocket(int type, std::uint16_t port) {
    Fd fd(::socket(AF_INET, type, 0));
    const int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = Loopback(port);
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << "port " << port;
    return fd;
}

inline std::uint16_t LocalPort(const Fd& fd) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

// A port nothing listens on: the system's choice, bound and let go again.
inline std::uint16_t UnusedPort(int type) { return LocalPort(BoundSocket(type, 0)); }

inline std::string LoopbackName(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

// Whether a UDP socket is bound to the port on every interface, as the
// component's listener is; read from the kernel's table, which asking
// leaves undisturbed.
inline bool UdpListening(std::uint16_t port) {
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, "00000000:%04X", port);
    std::ifstream table("/proc/net/udp");
    std::string line;
    for (int n = 0; n < 100000 && std::getline(table, line); ++n) {
        std::istringstream fields(line);
        std::string slot, local;
        if (fields >> slot >> local && local == wanted) return true;
    }
    return false;
}

class UdpPeer {
public:
    UdpPeer() : fd_(BoundSocket(SOCK_DGRAM, 0)) {}
    void SendTo(std::uint16_t port, std::string_view bytes) const {
        const sockaddr_in to = Loopback(port);
        EXPECT_EQ(::sendto(fd_.get(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(bytes.size()));
    }
    std::string Name() const { return LoopbackName(LocalPort(fd_)); }

private:
    Fd fd_;
};

class TcpServer {
public:
    explicit TcpServer(std::uint16_t port = 0, int backlog = 4) : listener_(BoundSocket(SOCK_STREAM, port)) {
        EXPECT_EQ(::listen(listener_.get(), backlog), 0);
    }
    std::uint16_t Port() const { return LocalPort(listener_); }
    // Takes the component's connection; false when none came in time.
    bool Accept(std::chrono::milliseconds timeout = 5s) {
        pollfd entry{listener_.get(), POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(timeout.count())) != 1) return false;
        connection_.reset(::accept(listener_.get(), nullptr, nullptr));
        return connection_.get() >= 0;
    }
    void Send(std::string_view bytes) const {
        while (!bytes.empty()) {
            const ssize_t n = ::send(connection_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
            ASSERT_GT(n, 0) << "the component stopped taking bytes";
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

private:
    Fd listener_;
    Fd connection_;
};

}  // namespace testsupport
