#include "components/CommPort/CommThread.h"

#include <chrono>
#include <thread>

#include "components/CommPort/DeviceGone.h"
#include "framework/Synchronize.h"

namespace commport {

TCommThread::TCommThread(TCustomCommPort& port)
    : vcl::TThread(true),
      port_(port),
      handle_(port.port_.get()),
      generation_(port.workerGeneration_),
      componentAlive_(port.alive_) {}

// The overlapped record's event goes with the members, before the TThread
// part; Close has waited for the thread's end already.
TCommThread::~TCommThread() = default;

void TCommThread::Pause() const { std::this_thread::sleep_for(std::chrono::milliseconds(pollInterval_)); }

void TCommThread::NoteFailure(std::uint32_t error) {
    if (!serial::DeviceGone(error) || port_.deviceLost_.exchange(true)) return;
    // Not waited for: the main thread stops this worker in answer.
    vcl::Queue([port = &port_, alive = componentAlive_, generation = generation_] {
        if (!alive.expired()) port->DeviceLost(generation);
    });
}

void TCommThread::Raise(TCommEventProperty<vcl::TNotifyEvent> TCustomCommPort::*event) {
    if (!(port_.*event)) return;
    Synchronize([this, event] { port_.RaiseFromWorker(port_.*event); });
}

void TCommThread::RaiseDataAvail() {
    if (!port_.OnDataAvail) return;
    Synchronize([this] { port_.RaiseDataAvailFromWorker(); });
}

void TCommThread::RaiseError(std::uint32_t errors) {
    if (!port_.OnErrorSignal) return;
    Synchronize([this, errors] { port_.RaiseErrorFromWorker(errors); });
}

}  // namespace commport
