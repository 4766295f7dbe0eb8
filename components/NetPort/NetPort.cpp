#include "components/NetPort/NetPort.h"

#include "components/NetPort/NetWorker.h"
#include "framework/Synchronize.h"

namespace netport {

TNetPort::TNetPort(vcl::TComponent* owner) : vcl::TComponent(owner) {}

TNetPort::~TNetPort() {
    alive_.reset();
    Close();
}

bool TNetPort::Open() {
    if (open_) return false;
    {
        std::lock_guard lock(receiveLock_);
        buffer_.Allocate();
        dropped_ = 0;
        problem_ = NetProblem::None;
        lastSender_.clear();
        senders_.clear();
    }
    dataAvailQueued_.store(false);
    auto worker = std::make_unique<TNetWorker>(*this, ++generation_);
    try {
        worker->Start();
    } catch (...) {
        std::lock_guard lock(receiveLock_);
        buffer_.Release();
        throw;
    }
    worker_ = std::move(worker);
    open_ = true;
    return true;
}

void TNetPort::Close() {
    if (!open_) return;
    open_ = false;
    // Before the join, so that no call the worker has queued does anything.
    ++generation_;
    worker_.reset();
    std::lock_guard lock(receiveLock_);
    buffer_.Release();
    problem_ = NetProblem::None;
}

std::uint32_t TNetPort::Read(void* destination, std::uint32_t requested) {
    std::lock_guard lock(receiveLock_);
    return buffer_.Take(destination, requested);
}

std::int16_t TNetPort::ReadChar() {
    std::uint8_t byte;
    if (Read(&byte, 1) == 0) return -1;
    return byte;
}

NetProblem TNetPort::Problem() const {
    std::lock_guard lock(receiveLock_);
    return problem_;
}

std::string TNetPort::LastSender() const {
    std::lock_guard lock(receiveLock_);
    return lastSender_;
}

std::uint32_t TNetPort::Senders() const {
    std::lock_guard lock(receiveLock_);
    return static_cast<std::uint32_t>(senders_.size());
}

std::uint64_t TNetPort::Dropped() const {
    std::lock_guard lock(receiveLock_);
    return dropped_;
}

void TNetPort::DataAvailFromWorker(std::uint64_t generation) {
    if (generation != generation_ || !open_) return;
    dataAvailQueued_.store(false);
    RaiseDataAvail();
}

void TNetPort::GapFromWorker(std::uint64_t generation) {
    if (generation != generation_ || !open_) return;
    {
        std::lock_guard lock(receiveLock_);
        buffer_.PassBreak();
    }
    // A copy: the handler may reassign its own event.
    if (const vcl::TNotifyEvent handler = OnInputGap) handler(this);
    // What came after the break may have had its data-available call
    // already, held back by the break.
    if (generation == generation_ && open_) RaiseDataAvail();
}

void TNetPort::RaiseDataAvail() {
    if (Readable() == 0) return;
    const std::uint64_t generation = generation_;
    ++raising_;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{raising_};
    if (const auto handler = OnDataAvail) handler(this, static_cast<std::int32_t>(Readable()));
    // A handler that left bytes (one entered again from a line's message
    // dispatch takes none) is called again, as the serial component's is:
    // nothing else would announce them before the next datagram. Only once
    // the outermost handler has returned: a call queued from a nested one
    // would run in the same dispatch, be left again, and never end.
    if (raising_ > 1 || generation != generation_ || !open_ || Readable() == 0 || dataAvailQueued_.exchange(true))
        return;
    vcl::Queue([this, alive = std::weak_ptr<const bool>(alive_), generation] {
        if (!alive.expired()) DataAvailFromWorker(generation);
    });
}

std::uint32_t TNetPort::Readable() const {
    std::lock_guard lock(receiveLock_);
    return buffer_.Readable();
}

}  // namespace netport
