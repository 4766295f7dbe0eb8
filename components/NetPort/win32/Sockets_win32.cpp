// The seam on Windows: Winsock 2.
#include "components/NetPort/BerkeleySockets.h"

namespace netport::sockets {

// A failed ::socket returns INVALID_SOCKET. Because that converts to kNoSocket, valid() and the
// destructor of Socket need no case for Windows.
static_assert(static_cast<Handle>(INVALID_SOCKET) == kNoSocket);

namespace {

SOCKET Native(const Socket& socket) { return static_cast<SOCKET>(socket.get()); }

// Once per process, on first use; never cleaned up, as sockets may be open
// until the process ends.
bool WinsockStarted() {
    // The language runs this initialiser once even when the worker and a lookup thread arrive
    // together; the second waits for the first. A failed start is remembered as well, and each
    // later call then returns false.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

Socket NonBlocking(int type, int protocol) {
    if (!WinsockStarted()) return {};
    Socket socket(static_cast<Handle>(::socket(AF_INET, type, protocol)));
    u_long on = 1;
    // A socket left in blocking mode could hold up the worker in a connect or a receive, so one
    // that cannot be switched is closed and returned as invalid.
    if (socket.valid() && ::ioctlsocket(Native(socket), FIONBIO, &on) != 0) socket.reset();
    return socket;
}

ConnectResult FailureOf(int error) {
    return error == WSAECONNREFUSED ? ConnectResult::Refused : ConnectResult::Unreachable;
}

// A failed connection under way is reported in the exception set, not the
// write set, so that one is watched too.
Readiness Wait(const Socket& socket, bool write, std::chrono::milliseconds timeout) {
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    // select overwrites the sets with its result, so they are built afresh for each wait.
    FD_SET(Native(socket), &ready);
    FD_SET(Native(socket), &failed);
    // Whole seconds and the remaining microseconds: 100 ms gives 0 and 100000, 1500 ms gives 1 and
    // 500000.
    timeval wait{static_cast<long>(timeout.count() / 1000), static_cast<long>(timeout.count() % 1000 * 1000)};
    const int n = ::select(0, write ? nullptr : &ready, write ? &ready : nullptr, write ? &failed : nullptr, &wait);
    if (n == SOCKET_ERROR) return Readiness::Failed;
    // A socket in either set counts, so a failed connection comes out as Ready and ConnectOutcome
    // finds the reason.
    return n == 0 ? Readiness::TimedOut : Readiness::Ready;
}

ReadResult ResultOf(int n, bool stream) {
    if (n > 0 || (n == 0 && !stream)) return {ReadStatus::Data, static_cast<std::size_t>(n)};
    if (n == 0) return {ReadStatus::Ended, 0};
    // Any other error is Failed. ReceiveStream ends the connection on that, while ListenUdp goes
    // on with the same socket.
    if (::WSAGetLastError() == WSAEWOULDBLOCK) return {ReadStatus::Nothing, 0};
    return {ReadStatus::Failed, 0};
}

// Winsock takes lengths as int, and a larger size could turn negative. The worker's requests, at
// most 65535, pass unchanged.
int Clamped(std::size_t size) { return static_cast<int>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size); }

}  // namespace

void CloseSocket(Handle socket) { ::closesocket(static_cast<SOCKET>(socket)); }

// No SO_REUSEADDR: on Windows it would let this socket take a port another
// program listens on.
Socket OpenUdp(std::uint16_t port) {
    Socket socket = NonBlocking(SOCK_DGRAM, IPPROTO_UDP);
    if (!socket.valid()) return socket;
    const int size = kUdpSystemBuffer;
    ::setsockopt(Native(socket), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
    const sockaddr_in any = berkeley::SocketAddress({{0, 0, 0, 0}, port});
    // An invalid socket tells ListenUdp that the port was not bound; it reports that and tries
    // again after a pause.
    if (::bind(Native(socket), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) socket.reset();
    return socket;
}

std::optional<Address> Resolve(const std::string& host, std::uint16_t port) {
    // Looking up a name needs Winsock too, and for a TCP source it comes before any socket is
    // made, so this can be the call that starts it.
    if (!WinsockStarted()) return std::nullopt;
    return berkeley::ResolveIpv4(host, port);
}

Socket StartConnect(const Address& address, ConnectResult& failure) {
    Socket socket = NonBlocking(SOCK_STREAM, IPPROTO_TCP);
    if (!socket.valid()) {
        failure = ConnectResult::Unreachable;
        return socket;
    }
    const sockaddr_in to = berkeley::SocketAddress(address);
    if (::connect(Native(socket), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        const int error = ::WSAGetLastError();
        // WSAEWOULDBLOCK means the connection is under way, so the socket is kept and the caller
        // waits for it to become writable. Any other error is final, and `failure` is set only
        // then.
        if (error != WSAEWOULDBLOCK) {
            failure = FailureOf(error);
            socket.reset();
        }
    }
    return socket;
}

// Tells success from failure after WaitWritable, which is Ready for both. A query that itself
// fails is mapped like a connection error, so it cannot pass for Connected.
ConnectResult ConnectOutcome(const Socket& socket) {
    int error = 0;
    int size = sizeof error;
    if (::getsockopt(Native(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0)
        error = ::WSAGetLastError();
    return error == 0 ? ConnectResult::Connected : FailureOf(error);
}

Readiness WaitReadable(const Socket& socket, std::chrono::milliseconds timeout) { return Wait(socket, false, timeout); }

Readiness WaitWritable(const Socket& socket, std::chrono::milliseconds timeout) { return Wait(socket, true, timeout); }

ReadResult Receive(const Socket& socket, void* buffer, std::size_t size) {
    return ResultOf(::recv(Native(socket), static_cast<char*>(buffer), Clamped(size), 0), true);
}

ReadResult ReceiveFrom(const Socket& socket, void* buffer, std::size_t size, Address& sender) {
    sockaddr_in from{};
    int fromSize = sizeof from;
    const int n = ::recvfrom(Native(socket), static_cast<char*>(buffer), Clamped(size), 0,
                             reinterpret_cast<sockaddr*>(&from), &fromSize);
    // Only a successful receive fills `from`; after a failure `sender` keeps what it held.
    if (n >= 0) sender = berkeley::FromSocketAddress(from);
    return ResultOf(n, false);
}

}  // namespace netport::sockets
