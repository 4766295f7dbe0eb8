#pragma once
// Status worker: waits for line events, wakes the read worker when
// characters arrive and raises the line-signal events.
//
// Thread contract: Execute runs on the worker. The event mask is written by
// WaitCommEvent (at once, or by the driver when a pending wait completes,
// which GetOverlappedResult waits for) and read only here; the error bits are
// written here and read by the main thread inside the synchronised
// OnErrorSignal call, while this worker waits for it. Holds no lock. Released
// from a pending wait by a line event or by SetCommMask (Open, Close).
#include <cstdint>

#include "components/CommPort/CommThread.h"

namespace commport {

class TStatusThread : public TCommThread {
public:
    explicit TStatusThread(TCustomCommPort& port) : TCommThread(port) {}

    // The record of the pending WaitCommEvent, for cancelling it from the
    // main thread.
    serial::Overlapped* WaitRecord() { return overlapped_.get(); }

protected:
    void Execute() override;

private:
    void DispatchPass();

    std::uint32_t eventMask_ = 0;
    std::uint32_t errorBits_ = 0;
};

}  // namespace commport
