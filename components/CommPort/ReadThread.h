#pragma once
// Read worker: moves the bytes the driver has queued into the component's
// receive buffer and raises OnDataAvail.
//
// Thread contract: Execute runs on the worker. It takes the receive lock
// around computing the free space, the ReadFile with its completion wait and
// the count update, and releases it before raising OnDataAvail, so the
// handler on the main thread can call Read and ReadChar. Woken through the
// read-wake event by the status worker (characters arrived), by Close, and by
// itself after every poll time-out. The poll time-outs follow a steady
// rhythm of one poll interval, whatever the handler took.
#include <chrono>
#include <cstdint>

#include "components/CommPort/CommThread.h"

namespace commport {

class TReadThread : public TCommThread {
public:
    explicit TReadThread(TCustomCommPort& port) : TCommThread(port) {}

protected:
    void Execute() override;

private:
    // Milliseconds until one poll interval has passed since `lastPoll`.
    std::uint32_t UntilNextPoll(std::chrono::steady_clock::time_point lastPoll) const;
    void ReadPass();
};

}  // namespace commport
