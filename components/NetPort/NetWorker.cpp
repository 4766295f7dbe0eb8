/*
 * Receives from one network source on a thread of its own and hands what arrives to the port. Run
 * picks one of two loops, ListenUdp or FollowTcp, which open a socket, wait in short slices and
 * pass what was read through scratch_ to Offer. Offer appends it under the receive lock and queues
 * a call to the main thread; a lost connection goes through BreakInput instead. Stop ends the
 * loops through stop_, and Pause spaces the retries.
 */
#include "components/NetPort/NetWorker.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "framework/Synchronize.h"
#include "framework/ThreadStart.h"

namespace netport {

namespace {

constexpr std::size_t kLargestDatagram = 65535;
using Clock = std::chrono::steady_clock;

NetProblem ProblemOf(sockets::ConnectResult result) {
    switch (result) {
    case sockets::ConnectResult::Connected:
        return NetProblem::None;
    case sockets::ConnectResult::Refused:
        return NetProblem::Refused;
    case sockets::ConnectResult::Unreachable:
        break;
    }
    return NetProblem::Unreachable;
}

// A resolution the worker stops waiting for finishes on its own thread and
// leaves its answer here, where nobody reads it.
struct Lookup {
    // Guards `finished` and `address`, which the resolving thread writes and the worker reads.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::optional<sockets::Address> address;
};

void Resolve(Lookup& lookup, const std::string& host, std::uint16_t port) {
    std::optional<sockets::Address> address = sockets::Resolve(host, port);
    {
        std::lock_guard lock(lookup.mutex);
        lookup.address = address;
        lookup.finished = true;
    }
    lookup.done.notify_all();
}

}  // namespace

// The source is copied, so a SetSource while this worker runs does not reach it.
TNetWorker::TNetWorker(TNetPort& port, std::uint64_t generation)
    : port_(port), source_(port.source_), generation_(generation), alive_(port.alive_), scratch_(kLargestDatagram) {}

void TNetWorker::Start() {
    thread_ = vcl::StartThread([this] { Run(); });
}

void TNetWorker::Stop() {
    {
        // Pause tests stop_ under this lock. Without it the store and the wake could both fall
        // between that test and the sleep, and Stop would then wait out the whole 2000 ms.
        std::lock_guard lock(pauseLock_);
        stop_.store(true);
    }
    pauseWake_.notify_all();
    // Not joinable when Start never ran, threw, or an earlier Stop has joined, so the destructor's
    // Stop may follow an explicit one.
    if (thread_.joinable()) thread_.join();
}

void TNetWorker::Pause() {
    std::unique_lock lock(pauseLock_);
    pauseWake_.wait_for(lock, std::chrono::milliseconds(TNetPort::kReconnectInterval), [this] { return Stopped(); });
}

void TNetWorker::Run() {
    if (source_.kind == NetSource::Kind::Udp)
        ListenUdp();
    else
        FollowTcp();
}

void TNetWorker::ListenUdp() {
    while (!Stopped()) {
        const sockets::Socket socket = sockets::OpenUdp(source_.port);
        if (!socket.valid()) {
            Report(NetProblem::CannotListen);
            Pause();
            continue;
        }
        Report(NetProblem::None);
        while (!Stopped()) {
            const sockets::Readiness ready = sockets::WaitReadable(socket, kPoll);
            if (ready == sockets::Readiness::TimedOut) continue;
            if (ready == sockets::Readiness::Failed) {
                // The failed socket closes as the break leaves its scope, so the port is released
                // before OpenUdp binds it again.
                Pause();
                break;  // bound again
            }
            sockets::Address sender;
            // A failed receive is one datagram's (an ICMP report on Windows): the socket stays.
            const sockets::ReadResult got = sockets::ReceiveFrom(socket, scratch_.data(), scratch_.size(), sender);
            if (got.status == sockets::ReadStatus::Data) Offer(static_cast<std::uint32_t>(got.size), &sender);
        }
    }
}

void TNetWorker::FollowTcp() {
    while (!Stopped()) {
        NetProblem problem = NetProblem::None;
        sockets::Socket socket;
        const std::optional<sockets::Address> server = ResolveUnlessStopped(problem);
        if (server) problem = Connect(*server, socket);
        // A stop makes the lookup or the connection end with a problem of its own; leaving here
        // keeps that from being reported.
        if (Stopped()) return;
        if (problem != NetProblem::None) {
            Report(problem);
            Pause();
            continue;
        }
        ReportConnected(*server);
        ReceiveStream(socket);
        if (Stopped()) return;
        BreakInput();
        // Also after a connection that worked, so that a server that accepts and closes at once is
        // not called in a tight loop.
        Pause();
    }
}

// On a thread of its own: a resolver that waits for a silent name server
// would otherwise hold up Close for as long as it waits.
std::optional<sockets::Address> TNetWorker::ResolveUnlessStopped(NetProblem& problem) {
    // Shared with the lookup thread, which may outlive this worker; for the same reason the lambda
    // copies the host and port instead of using the worker's.
    auto lookup = std::make_shared<Lookup>();
    try {
        vcl::StartThread([lookup, host = source_.host, port = source_.port] { Resolve(*lookup, host, port); }).detach();
    } catch (const std::system_error&) {
        Resolve(*lookup, source_.host, source_.port);  // no thread to spare: the wait is the resolver's
    }
    // Waiting releases the mutex, so Resolve can store its answer. Stop does not signal `done`,
    // hence the slices of kPoll.
    std::unique_lock lock(lookup->mutex);
    while (!lookup->finished && !Stopped()) lookup->done.wait_for(lock, kPoll);
    if (!lookup->address) problem = NetProblem::NotFound;
    return lookup->address;
}

// Starts the connection without blocking, then polls it in slices of 100 ms until it is decided,
// the worker is stopped or 10 seconds have passed. After a failure `socket` may still be open; the
// caller's variable closes it at the end of its pass.
NetProblem TNetWorker::Connect(const sockets::Address& address, sockets::Socket& socket) {
    sockets::ConnectResult failure = sockets::ConnectResult::Unreachable;
    socket = sockets::StartConnect(address, failure);
    if (!socket.valid()) return ProblemOf(failure);
    const Clock::time_point deadline = Clock::now() + kConnectTimeout;
    while (!Stopped() && Clock::now() < deadline) {
        switch (sockets::WaitWritable(socket, kPoll)) {
        case sockets::Readiness::Ready:
            // Writable means decided, not connected: ConnectOutcome tells which.
            return ProblemOf(sockets::ConnectOutcome(socket));
        case sockets::Readiness::TimedOut:
            continue;
        case sockets::Readiness::Failed:
            return NetProblem::Unreachable;
        }
    }
    return NetProblem::Unreachable;
}

// Until the connection ends or the worker is stopped.
void TNetWorker::ReceiveStream(const sockets::Socket& socket) {
    while (!Stopped()) {
        const sockets::Readiness ready = sockets::WaitReadable(socket, kPoll);
        if (ready == sockets::Readiness::TimedOut) continue;
        if (ready == sockets::Readiness::Failed) return;
        std::uint32_t room;
        {
            std::lock_guard lock(port_.receiveLock_);
            room = port_.buffer_.Room();
        }
        // Only what fits is asked for (room only grows meanwhile: the main
        // thread takes, nobody else adds); a full buffer still reads, and
        // drops, so that a stuck owner does not hold up the server.
        const std::size_t wanted = room == 0 ? scratch_.size() : std::min<std::size_t>(room, scratch_.size());
        const sockets::ReadResult got = sockets::Receive(socket, scratch_.data(), wanted);
        if (got.status == sockets::ReadStatus::Nothing) continue;
        if (got.status != sockets::ReadStatus::Data) return;
        Offer(static_cast<std::uint32_t>(got.size), nullptr);
    }
}

void TNetWorker::Report(NetProblem problem) {
    std::lock_guard lock(port_.receiveLock_);
    port_.problem_ = problem;
}

void TNetWorker::ReportConnected(const sockets::Address& server) {
    std::lock_guard lock(port_.receiveLock_);
    port_.problem_ = NetProblem::None;
    port_.lastSender_ = sockets::AddressText(server);
}

// `sender` names a datagram's; a stream's read has none.
void TNetWorker::Offer(std::uint32_t size, const sockets::Address* sender) {
    bool kept;
    bool broken = false;
    {
        std::lock_guard lock(port_.receiveLock_);
        port_.problem_ = NetProblem::None;
        if (sender) {
            std::string name = sockets::AddressText(*sender);
            auto& senders = port_.senders_;
            // The 65th sender is not added, though lastSender_ still names it. Senders are noted
            // even when their datagram is then dropped.
            if (senders.size() < TNetPort::kMaxSenders &&
                std::find(senders.begin(), senders.end(), name) == senders.end())
                senders.push_back(name);
            port_.lastSender_ = std::move(name);
        }
        kept = port_.buffer_.Append(scratch_.data(), size);
        if (!kept) {
            ++port_.dropped_;
            // A datagram stands alone; a stream's dropped read cuts what follows from what came before.
            broken = !sender && port_.buffer_.MarkBreak();
        }
    }
    // Both calls are queued after the receive lock is released, as no other lock may be held with
    // it.
    if (broken) QueueGap();
    // An empty datagram is kept but offers nothing to read, so the owner is not called.
    if (kept && size > 0) QueueDataAvail();
}

void TNetWorker::BreakInput() {
    bool first;
    {
        std::lock_guard lock(port_.receiveLock_);
        port_.problem_ = NetProblem::Lost;
        // False when a dropped read has already marked a break that the owner has not passed; the
        // gap queued for that one serves for both.
        first = port_.buffer_.MarkBreak();
    }
    if (first) QueueGap();
}

void TNetWorker::QueueGap() {
    // Nothing of the worker is captured by reference, as it may be gone when the call runs.
    // `alive` is tested before `self` is touched, and the generation lets the port tell this
    // worker's calls from a later one's.
    vcl::Queue([self = &port_, alive = alive_, generation = generation_] {
        if (!alive.expired()) self->GapFromWorker(generation);
    });
}

void TNetWorker::QueueDataAvail() {
    // While one call is waiting, later data relies on it, so a burst does not fill the main
    // thread's queue.
    if (port_.dataAvailQueued_.exchange(true)) return;
    vcl::Queue([self = &port_, alive = alive_, generation = generation_] {
        if (!alive.expired()) self->DataAvailFromWorker(generation);
    });
}

}  // namespace netport
