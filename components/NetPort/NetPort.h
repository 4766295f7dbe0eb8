#pragma once
// Network source component: NMEA 0183 over IP, as Wi-Fi multiplexers and
// NMEA 2000 gateways deliver it. Either a UDP listener on a port, on every
// interface (gateways broadcast), or a TCP client of a gateway's or
// server's stream. What arrives is offered to the owner as the serial
// component offers its bytes: OnDataAvail with the count buffered, then
// Read or ReadChar; OnInputGap when the input breaks (a TCP connection
// lost), so that the owner ends the line it was assembling.
//
// Thread contract:
// - Every public operation, every property write and every event handler
//   runs on the main thread.
// - One worker thread per open source receives (connects, reconnects) and
//   appends to the receive buffer under the receive lock; it never waits for
//   the main thread: it reaches it only with vcl::Queue, so Close can always
//   stop and join it, also from inside a handler it raised. A queued call
//   that arrives after Close, or after the component has gone, does nothing.
// - The receive lock guards the receive buffer, the counts of what the
//   buffer had to drop, and the sender and problem fields; no other lock is
//   held with it.
// - Bounded memory: the receive buffer holds at most kBufferSize bytes; a
//   datagram or a read that does not fit is dropped whole and counted, so
//   what is delivered is never a sentence cut in the middle by the buffer.
// - TCP: a refused or failed connection, and a lost one, are retried every
//   kReconnectInterval until Close; a lost connection raises OnInputGap once
//   on the main thread before anything read after the reconnect is offered.
//   What was received before the loss is still offered, ahead of the gap
//   (what OnInputGap finds unread goes). A read dropped because the buffer
//   was full is such a break too: the stream no longer continues.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/Classes.h"
#include "components/NetPort/NetSource.h"
#include "components/NetPort/ReceiveBuffer.h"

namespace netport {

class TNetWorker;

// What stands in the way of the data, for the title and the status line.
enum class NetProblem : std::uint8_t {
    None,
    NotFound,      // the host name resolves to no address
    Refused,       // the host answered the connection with a refusal
    Unreachable,   // no answer, or the network is down
    Lost,          // a connection that was up has gone; reconnecting
    CannotListen,  // the UDP port is taken or not allowed
};

class TNetPort : public vcl::TComponent {
public:
    static constexpr std::uint32_t kBufferSize = 256 * 1024;
    static constexpr std::uint32_t kReconnectInterval = 2000;  // milliseconds
    static constexpr std::uint32_t kMaxSenders = 64;           // Senders() counts no further

    explicit TNetPort(vcl::TComponent* owner);
    ~TNetPort() override;

    const NetSource& Source() const { return source_; }
    // Takes effect at the next Open.
    void SetSource(const NetSource& source) { source_ = source; }

    // Starts the worker; a UDP port that cannot be bound, or a name that
    // resolves nowhere, is not an error here: the problem is reported and
    // the worker keeps trying. False only when already open.
    bool Open();
    // Stops and joins the worker; bytes still buffered go.
    void Close();
    bool Connected() const { return open_; }

    // Moves up to `requested` bytes, oldest first, out of the receive buffer.
    std::uint32_t Read(void* destination, std::uint32_t requested);
    // The oldest received byte (0 to 255), or -1 when none is waiting.
    std::int16_t ReadChar();

    // For the status line and the causes (main thread, any time).
    NetProblem Problem() const;
    // "192.168.1.5:4001" of the last datagram or of the connected server; empty before any.
    std::string LastSender() const;
    // Distinct senders of datagrams since Open (two talkers mixing show as 2).
    std::uint32_t Senders() const;
    // Datagrams or reads dropped whole because the receive buffer was full.
    std::uint64_t Dropped() const;

    std::function<void(vcl::TObject* Sender, std::int32_t Count)> OnDataAvail;
    vcl::TNotifyEvent OnInputGap;

private:
    friend class TNetWorker;
    friend struct NetPortTestAccess;  // native tests see how full the buffer is

    // Main-thread ends of the worker's queued calls.
    void DataAvailFromWorker(std::uint64_t generation);
    void GapFromWorker(std::uint64_t generation);
    void RaiseDataAvail();
    std::uint32_t Readable() const;  // bytes that Read may take now
    int raising_ = 0;                // OnDataAvail handlers on the main thread's stack

    NetSource source_;
    bool open_ = false;
    std::unique_ptr<TNetWorker> worker_;
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
    std::uint64_t generation_ = 0;  // of the worker whose queued calls count

    // The receive lock and what it guards.
    mutable std::mutex receiveLock_;
    ReceiveBuffer buffer_{kBufferSize};
    std::uint64_t dropped_ = 0;
    NetProblem problem_ = NetProblem::None;
    std::string lastSender_;
    std::vector<std::string> senders_;  // distinct, up to kMaxSenders

    // Set by the worker when it queues a data-available call, cleared by
    // that call; reset by Open, before the worker starts.
    std::atomic<bool> dataAvailQueued_{false};
};

}  // namespace netport
