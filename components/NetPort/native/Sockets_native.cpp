// The seam natively: POSIX sockets.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "components/NetPort/BerkeleySockets.h"

namespace netport::sockets {

namespace {

// A failed ::socket returns -1, which is kNoSocket, so the caller sees an invalid Socket.
// SOCK_CLOEXEC keeps the descriptor out of programs this process starts.
Socket NonBlocking(int type) { return Socket(::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)); }

ConnectResult FailureOf(int error) {
    return error == ECONNREFUSED ? ConnectResult::Refused : ConnectResult::Unreachable;
}

// poll reports errors and hang-ups without being asked, so Ready can also mean a failure, which
// the read or ConnectOutcome then brings out.
Readiness Wait(const Socket& socket, short events, std::chrono::milliseconds timeout) {
    pollfd entry{static_cast<int>(socket.get()), events, 0};
    const int n = ::poll(&entry, 1, static_cast<int>(timeout.count()));
    // A signal that cuts the wait short counts as a time-out: the caller's loop tests for a stop
    // and waits again.
    if (n < 0) return errno == EINTR ? Readiness::TimedOut : Readiness::Failed;
    return n == 0 ? Readiness::TimedOut : Readiness::Ready;
}

ReadResult ResultOf(ssize_t n, bool stream) {
    // Zero bytes are an empty datagram on UDP, but the peer's close on a stream.
    if (n > 0 || (n == 0 && !stream)) return {ReadStatus::Data, static_cast<std::size_t>(n)};
    if (n == 0) return {ReadStatus::Ended, 0};
    // Reads errno, so nothing that may change it can come between the system call and this
    // function.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return {ReadStatus::Nothing, 0};
    return {ReadStatus::Failed, 0};
}

}  // namespace

void CloseSocket(Handle socket) { ::close(static_cast<int>(socket)); }

Socket OpenUdp(std::uint16_t port) {
    Socket socket = NonBlocking(SOCK_DGRAM);
    if (!socket.valid()) return socket;
    const int on = 1;
    ::setsockopt(static_cast<int>(socket.get()), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The result is not checked: with a smaller buffer the socket still receives.
    const int size = kUdpSystemBuffer;
    ::setsockopt(static_cast<int>(socket.get()), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    const sockaddr_in any = berkeley::SocketAddress({{0, 0, 0, 0}, port});
    if (::bind(static_cast<int>(socket.get()), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0)
        socket.reset();
    return socket;
}

std::optional<Address> Resolve(const std::string& host, std::uint16_t port) {
    return berkeley::ResolveIpv4(host, port);
}

Socket StartConnect(const Address& address, ConnectResult& failure) {
    Socket socket = NonBlocking(SOCK_STREAM);
    if (!socket.valid()) {
        failure = ConnectResult::Unreachable;
        return socket;
    }
    const sockaddr_in to = berkeley::SocketAddress(address);
    // EINPROGRESS is the usual start of a non-blocking connection. One that succeeds at once takes
    // the same path, as its socket is writable at the first wait.
    if (::connect(static_cast<int>(socket.get()), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 &&
        errno != EINPROGRESS) {
        // errno is read before reset, since closing the socket may change it.
        failure = FailureOf(errno);
        socket.reset();
    }
    return socket;
}

// SO_ERROR holds how the connection ended, and reading it clears it, so it is asked once per
// connection.
ConnectResult ConnectOutcome(const Socket& socket) {
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(static_cast<int>(socket.get()), SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    return error == 0 ? ConnectResult::Connected : FailureOf(error);
}

Readiness WaitReadable(const Socket& socket, std::chrono::milliseconds timeout) {
    return Wait(socket, POLLIN, timeout);
}

Readiness WaitWritable(const Socket& socket, std::chrono::milliseconds timeout) {
    return Wait(socket, POLLOUT, timeout);
}

ReadResult Receive(const Socket& socket, void* buffer, std::size_t size) {
    return ResultOf(::recv(static_cast<int>(socket.get()), buffer, size, 0), true);
}

ReadResult ReceiveFrom(const Socket& socket, void* buffer, std::size_t size, Address& sender) {
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    const ssize_t n =
        ::recvfrom(static_cast<int>(socket.get()), buffer, size, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
    // Skipped on failure, which leaves `sender` as it was and errno untouched for ResultOf.
    if (n >= 0) sender = berkeley::FromSocketAddress(from);
    return ResultOf(n, false);
}

}  // namespace netport::sockets
