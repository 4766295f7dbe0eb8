#include "components/CommPort/StatusThread.h"

#include "components/CommPort/SerialConstants.h"

namespace commport {

void TStatusThread::Execute() {
    // Reports the modem lines once, whatever their levels, when the port can
    // tell them.
    std::uint32_t modemStatus = 0;
    if (Connected() && serial::GetCommModemStatus(handle_, &modemStatus)) {
        eventMask_ = serial::EV_CTS | serial::EV_DSR | serial::EV_RLSD | serial::EV_RING;
        DispatchPass();
    }
    serial::SetEvent(port_.statusReady_.get());

    while (!Closing()) {
        bool ok = serial::WaitCommEvent(handle_, &eventMask_, overlapped_.get());
        // Taken before the pause, which may itself touch the thread's last error.
        const std::uint32_t error = ok ? 0 : serial::GetLastError();
        if (!ok && error != serial::ERROR_IO_PENDING) NoteFailure(error);
        if (!ok) Pause();
        if (Closing() || Lost()) break;
        if (!ok && error == serial::ERROR_IO_PENDING) {
            std::uint32_t transferred = 0;
            ok = serial::GetOverlappedResult(handle_, overlapped_.get(), &transferred, true);
            if (ok)
                serial::ResetEvent(overlapped_.event());
            else
                NoteFailure(serial::GetLastError());
        }
        if (Closing() || Lost()) break;
        if (ok && (eventMask_ & serial::EV_RXCHAR)) {
            if (Connected()) serial::SetEvent(port_.readWake_.get());
            if (port_.receiveCount_.load() > 0) RaiseDataAvail();
        }
        // Also after a failed wait, over the mask as it last stood.
        DispatchPass();
        if (LeaveLoop()) break;
    }
    serial::SetEvent(port_.statusReady_.get());
}

void TStatusThread::DispatchPass() {
    errorBits_ = 0;
    if (Connected()) {
        serial::ComStat unused;
        if (!serial::ClearCommError(handle_, &errorBits_, &unused)) NoteFailure(serial::GetLastError());
    }
    // In this order when several are reported together.
    if (eventMask_ & serial::EV_BREAK) Raise(&TCustomCommPort::OnBreakSignal);
    if (eventMask_ & serial::EV_CTS) Raise(&TCustomCommPort::OnCTSSignal);
    if (eventMask_ & serial::EV_DSR) Raise(&TCustomCommPort::OnDSRSignal);
    if (eventMask_ & serial::EV_ERR) RaiseError(errorBits_);
    if (eventMask_ & serial::EV_RING) Raise(&TCustomCommPort::OnRingSignal);
    if (eventMask_ & serial::EV_RLSD) Raise(&TCustomCommPort::OnRLSDSignal);
    if (eventMask_ & serial::EV_TXEMPTY) Raise(&TCustomCommPort::OnTxEmptySignal);
}

}  // namespace commport
