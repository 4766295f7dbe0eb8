#pragma once
// Write worker: hands the component's transmit buffer to the device.
//
// Thread contract: Execute runs on the worker and is never woken: it polls
// once per poll interval. It takes the transmit lock around ClearCommError,
// the WriteFile with its completion wait and the removal of the bytes
// written; it tests the transmit count without the lock first. Raises no
// events.
#include "components/CommPort/CommThread.h"

namespace commport {

class TWriteThread : public TCommThread {
public:
    explicit TWriteThread(TCustomCommPort& port) : TCommThread(port) {}

protected:
    void Execute() override;

private:
    void WritePass();
};

}  // namespace commport
