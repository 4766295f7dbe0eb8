#include "components/CommPort/WriteThread.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "components/CommPort/SerialConstants.h"

namespace commport {

void TWriteThread::Execute() {
    serial::SetEvent(port_.writeReady_.get());
    while (!Closing()) {
        if (port_.transmitCount_.load() > 0) WritePass();
        Pause();
        if (LeaveLoop()) break;
    }
    serial::SetEvent(port_.writeReady_.get());
}

void TWriteThread::WritePass() {
    std::lock_guard lock(port_.transmitLock_);
    std::uint32_t errors = 0;
    serial::ComStat stat;
    if (!serial::ClearCommError(handle_, &errors, &stat)) {
        NoteFailure(serial::GetLastError());
        stat = {};
    }

    const std::uint32_t count = port_.transmitCount_.load();
    // Unsigned on purpose: a driver reporting more queued than it was given
    // room for leaves the whole count on offer.
    const std::uint32_t n = std::min(count, port_.outBuffSize_ - stat.cbOutQue);
    if (!Connected() || n == 0 || Closing()) return;

    std::uint32_t written = 0;
    bool ok = serial::WriteFile(handle_, port_.transmitBuffer_.get(), n, &written, overlapped_.get());
    if (!ok && serial::GetLastError() == serial::ERROR_IO_PENDING) {
        ok = serial::GetOverlappedResult(handle_, overlapped_.get(), &written, true);
        if (ok) serial::ResetEvent(overlapped_.event());
    }
    if (!ok) {
        NoteFailure(serial::GetLastError());
        return;  // offered again on the next pass
    }
    if (written < count) {
        std::memmove(port_.transmitBuffer_.get(), port_.transmitBuffer_.get() + written, count - written);
        port_.transmitCount_.store(count - written);
    } else {
        port_.transmitCount_.store(0);
    }
}

}  // namespace commport
