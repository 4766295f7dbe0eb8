#include "components/CommPort/ReadThread.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "components/CommPort/SerialConstants.h"

namespace commport {

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

void TReadThread::Execute() {
    serial::SetEvent(port_.readReady_.get());
    // The polls keep their rhythm: the time the data-available handler took
    // counts towards the next one, so a line that keeps the driver's queue
    // full is read once every poll interval, not every interval plus the
    // handling of what the last poll read.
    Clock::time_point lastPoll = Clock::now();
    for (;;) {
        const std::uint32_t woken = serial::WaitForSingleObject(port_.readWake_.get(), UntilNextPoll(lastPoll));
        if (woken != serial::WAIT_OBJECT_0) {
            lastPoll = Clock::now();
            // So that a read pass follows every time-out at once.
            serial::SetEvent(port_.readWake_.get());
        } else {
            if (Closing()) break;
            ReadPass();
            if (port_.receiveCount_.load() > 0) RaiseDataAvail();
        }
        if (LeaveLoop()) break;
    }
    serial::SetEvent(port_.readReady_.get());
}

std::uint32_t TReadThread::UntilNextPoll(Clock::time_point lastPoll) const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastPoll).count();
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(pollInterval_ - elapsed, 0, pollInterval_));
}

void TReadThread::ReadPass() {
    // Asked and read under one hold of the receive lock: a rate change purges
    // the driver's queue under the same lock, and a ReadFile for bytes that
    // are no longer queued would wait (all time-outs are zero) until as many
    // new ones came. A driver that dropped queued bytes by itself in between
    // would leave the read waiting the same way; none is known to.
    std::lock_guard lock(port_.receiveLock_);
    std::uint32_t errors = 0;
    serial::ComStat stat;
    if (!Connected()) {
        stat = {};
    } else if (!serial::ClearCommError(handle_, &errors, &stat)) {
        NoteFailure(serial::GetLastError());
        stat = {};
    }

    const std::uint32_t count = port_.receiveCount_.load();
    const std::uint32_t size = port_.inBuffSize_;
    // A full buffer asks for nothing: further input waits in the driver.
    const std::uint32_t n = std::min(stat.cbInQue, size - count);
    if (n == 0 || !Connected()) return;

    std::uint32_t read = 0;
    bool ok = serial::ReadFile(handle_, port_.receiveBuffer_.get() + count, n, &read, overlapped_.get());
    if (!ok && serial::GetLastError() == serial::ERROR_IO_PENDING) {
        ok = serial::GetOverlappedResult(handle_, overlapped_.get(), &read, true);
        if (ok) serial::ResetEvent(overlapped_.event());
    }
    if (!ok) NoteFailure(serial::GetLastError());
    if (ok)
        port_.receiveCount_.store(
            static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{count} + read, size)));
}

}  // namespace commport
