#pragma once
// The network component's worker: one per open source, started by Open and
// joined by Close (see NetPort.h for the contract). It never waits for the
// main thread, so it is joined plainly, with no synchronised calls run
// meanwhile. Every wait it makes is bounded by kPoll or wakes at Stop, so a
// stop is seen within kPoll; a name is resolved on a thread of its own,
// which the worker leaves behind when it stops.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "components/NetPort/NetPort.h"
#include "components/NetPort/Sockets.h"

namespace netport {

class TNetWorker {
public:
    static constexpr std::chrono::milliseconds kPoll{100};
    // A connection that has neither succeeded nor failed by then counts as unreachable.
    static constexpr std::chrono::milliseconds kConnectTimeout{10000};

    TNetWorker(TNetPort& port, std::uint64_t generation);
    ~TNetWorker() { Stop(); }
    TNetWorker(const TNetWorker&) = delete;
    TNetWorker& operator=(const TNetWorker&) = delete;

    // Throws std::system_error when no thread can be made.
    void Start();
    void Stop();

private:
    void Run();
    void ListenUdp();
    void FollowTcp();
    std::optional<sockets::Address> ResolveUnlessStopped(NetProblem& problem);
    NetProblem Connect(const sockets::Address& address, sockets::Socket& socket);
    void ReceiveStream(const sockets::Socket& socket);

    bool Stopped() const { return stop_.load(); }
    // Until the next try, or the stop.
    void Pause();

    // Each takes the receive lock for itself.
    void Report(NetProblem problem);
    void ReportConnected(const sockets::Address& server);
    void Offer(std::uint32_t size, const sockets::Address* sender);
    void BreakInput();
    void QueueGap();
    void QueueDataAvail();

    TNetPort& port_;
    const NetSource source_;
    const std::uint64_t generation_;
    const std::weak_ptr<const bool> alive_;
    std::vector<std::uint8_t> scratch_;
    std::atomic<bool> stop_{false};
    std::mutex pauseLock_;
    std::condition_variable pauseWake_;
    std::thread thread_;
};

}  // namespace netport
