#pragma once
// What the three workers of a TCustomCommPort have in common.
//
// Thread contract: constructed, resumed, terminated, waited for and freed by
// the main thread inside Open and Close; Execute runs on the worker. A
// worker reaches the main thread only through a synchronised call, which it
// makes holding neither lock; while it waits there it does nothing else, and
// the main thread may meanwhile run Close, whose WaitFor runs that call. An
// exception from a handler ends the worker (TThread keeps it).
#include <cstdint>

#include "components/CommPort/CommPort.h"
#include "components/CommPort/SerialDevice.h"
#include "framework/Thread.h"

class TCommThread : public vcl::TThread {
public:
    ~TCommThread() override;

protected:
    explicit TCommThread(TCustomCommPort& port);

    // The handle copy, not the component's: Close may close the component's
    // handle while the status worker is still ending.
    bool Connected() const { return handle_ != serial::InvalidHandle; }
    bool Closing() const { return port_.closing_.load(); }
    bool LeaveLoop() const { return Closing() || Terminated(); }
    void Pause() const;  // one poll interval

    // Raising an event: asked here, on the worker, whether it has a handler;
    // the handler assigned when the call runs on the main thread is called.
    void Raise(TCommEventProperty<vcl::TNotifyEvent> TCustomCommPort::*event);
    void RaiseDataAvail();
    void RaiseError(std::uint32_t errors);

    TCustomCommPort& port_;
    const serial::Handle handle_;
    const std::int32_t pollInterval_ = 100;  // milliseconds
    serial::OverlappedRecord overlapped_;
};
