#pragma once
// What the three workers of a TCustomCommPort have in common.
//
// Thread contract: constructed, resumed, terminated, waited for and freed by
// the main thread inside Open and Close; Execute runs on the worker. A
// worker reaches the main thread only through a synchronised call, which it
// makes holding neither lock; while it waits there it does nothing else, and
// the main thread may meanwhile run Close, whose WaitFor runs that call. An
// exception from a handler ends the worker (TThread keeps it). A failure
// that means the device has gone is reported once to the main thread, which
// stops the workers and reopens the port; every worker leaves its loop at once.
#include <cstdint>
#include <memory>

#include "components/CommPort/CommPort.h"
#include "components/CommPort/SerialDevice.h"
#include "framework/Thread.h"

namespace commport {

class TCommThread : public vcl::TThread {
public:
    ~TCommThread() override;

protected:
    explicit TCommThread(TCustomCommPort& port);

    // The handle copy, not the component's: Close may close the component's
    // handle while the status worker is still ending.
    bool Connected() const { return handle_ != serial::kInvalidHandle; }
    bool Closing() const { return port_.closing_.load(); }
    bool Lost() const { return port_.deviceLost_.load(); }
    bool LeaveLoop() const { return Closing() || Terminated() || Lost(); }
    // After a failed device call, with its last error.
    void NoteFailure(std::uint32_t error);
    void Pause() const;  // one poll interval

    // Raising an event: asked here, on the worker, whether it has a handler;
    // the handler assigned when the call runs on the main thread is called.
    void Raise(TCommEventProperty<vcl::TNotifyEvent> TCustomCommPort::*event);
    void RaiseDataAvail();
    void RaiseError(std::uint32_t errors);

    TCustomCommPort& port_;
    const serial::Handle handle_;
    const std::uint64_t generation_;                  // of the Open or reopen that made it
    const std::weak_ptr<const bool> componentAlive_;  // taken on the main thread
    const std::int32_t pollInterval_ = 100;           // milliseconds
    serial::OverlappedRecord overlapped_;
};

}  // namespace commport
