#include "components/CommPort/CommPort.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <utility>

#include "components/CommPort/OpenFailure.h"
#include "components/CommPort/ReadThread.h"
#include "components/CommPort/SerialConstants.h"
#include "components/CommPort/StatusThread.h"
#include "components/CommPort/WriteThread.h"
#include "framework/Dialogs.h"
#include "framework/Forms.h"
#include "framework/ScopedFlag.h"
#include "framework/Synchronize.h"

namespace commport {

namespace {
constexpr std::uint32_t kReadyWaitMs = 1000;
// How long Close lets the status worker take to see the empty mask before it
// cancels the worker's wait. Also enough to finish the worker's one pause.
constexpr std::chrono::milliseconds kStatusStopWait{300};
constexpr std::uint32_t kOpenEventMask = serial::EV_RXCHAR | serial::EV_TXEMPTY | serial::EV_CTS | serial::EV_DSR |
                                         serial::EV_RLSD | serial::EV_BREAK | serial::EV_ERR | serial::EV_RING;
static_assert(kOpenEventMask == 0x1FD);
// fBinary, DTR enabled, RTS enabled; no parity check, no flow control.
constexpr std::uint32_t kBaudRateFlags = serial::DCB_FBINARY |
                                         serial::DTR_CONTROL_ENABLE << serial::DCB_DTR_CONTROL_SHIFT |
                                         serial::RTS_CONTROL_ENABLE << serial::DCB_RTS_CONTROL_SHIFT;
static_assert(kBaudRateFlags == 0x1011);
}  // namespace

// An event that cannot be made throws; those made already go with the members.
TCustomCommPort::TCustomCommPort(vcl::TComponent* owner) : vcl::TComponent(owner) {
    readWake_ = serial::MakeEvent(false);
    statusReady_ = serial::MakeEvent(false);
    writeReady_ = serial::MakeEvent(false);
    readReady_ = serial::MakeEvent(false);
    reopenTimer_.SetInterval(kReopenInterval);
    reopenTimer_.OnTimer = [this](vcl::TObject*) { TryReopen(); };
}

TCustomCommPort::~TCustomCommPort() {
    alive_.reset();
    openPending_ = false;
    // An OnClose handler's error cannot leave a destructor; it is shown as the
    // framework shows any error that escapes a handler.
    try {
        Close();
    } catch (const std::exception& error) {
        vcl::Application->ShowException(error);
    } catch (...) {
        vcl::ShowErrorMessage("Unknown error closing com port");
    }
    statusReady_.reset();
    writeReady_.reset();
    readReady_.reset();
    readWake_.reset();
}

template <class Edit>
void TCustomCommPort::ApplyToDevice(Edit edit) {
    if (!port_.valid()) return;
    serial::GetCommState(port_.get(), dcb_);
    edit(dcb_);
    serial::SetCommState(port_.get(), dcb_);
}

void TCustomCommPort::SetBaudRate(cpTBaudRate value) {
    const std::uint32_t rate = BaudRateValue(value);
    const bool changed = value != baudRate_;
    baudRate_ = value;
    if (!port_.valid()) return;
    // Bytes received at the old rate are no evidence of the new one: what the
    // driver and the receive buffer hold goes with a change. Under the
    // receive lock no read pass is between its ClearCommError and its
    // ReadFile, so none asks for bytes the purge has taken.
    std::lock_guard lock(receiveLock_);
    ApplyToDevice([rate](serial::Dcb& dcb) {
        dcb.BaudRate = rate;
        dcb.Flags = kBaudRateFlags;
    });
    if (!changed) return;
    serial::PurgeComm(port_.get(), serial::PURGE_RXCLEAR);
    receiveCount_.store(0);
}

void TCustomCommPort::SetParity(cpTParity value) {
    const std::uint8_t parity = ParityValue(value);
    parity_ = value;
    ApplyToDevice([parity](serial::Dcb& dcb) { dcb.Parity = parity; });
}

void TCustomCommPort::SetStopBits(cpTStopBits value) {
    const std::uint8_t stopBits = StopBitsValue(value);
    stopBits_ = value;
    ApplyToDevice([stopBits](serial::Dcb& dcb) { dcb.StopBits = stopBits; });
}

void TCustomCommPort::SetDataBits(cpTDataBits value) {
    const std::uint8_t byteSize = DataBitsValue(value);
    dataBits_ = value;
    ApplyToDevice([byteSize](serial::Dcb& dcb) { dcb.ByteSize = byteSize; });
}

void TCustomCommPort::SetComNumber(cpTComNumber value) {
    ComDeviceName(value);  // rejects a value outside the enumeration
    comNumber_ = value;
}

void TCustomCommPort::SetInBuffSize(std::uint32_t value) {
    if (!receiveBuffer_) inBuffSize_ = value;
}

void TCustomCommPort::SetOutBuffSize(std::uint32_t value) {
    if (!transmitBuffer_) outBuffSize_ = value;
}

bool TCustomCommPort::Open() {
    if (closePending_) {
        if (MustDeferClose()) {
            openPending_ = true;
            return false;
        }
        openPending_ = false;
        FinishClose();
    }
    if (opened_) return false;
    // Both or neither: a transmit buffer left behind would keep OutBuffSize
    // from being set again.
    auto transmit = std::make_unique_for_overwrite<std::uint8_t[]>(outBuffSize_);
    auto receive = std::make_unique_for_overwrite<std::uint8_t[]>(inBuffSize_);
    transmitBuffer_ = std::move(transmit);
    receiveBuffer_ = std::move(receive);

    OpenDevice();
    if (!port_.valid()) {
        const std::uint32_t error = serial::GetLastError();
        transmitBuffer_.reset();
        receiveBuffer_.reset();
        vcl::ShowMessage(serial::OpenFailureMessage(ComPortName(comNumber_), error));
        return false;
    }

    ConfigureDevice();
    closing_.store(false);
    try {
        StartWorkers();
    } catch (...) {
        // A worker that could not be made: the others stop and the port
        // closes again, so the component is not left half open.
        closing_.store(true);
        ReleaseDevice();
        throw;
    }

    opened_ = true;
    DoNotify(OnOpen);
    return true;
}

void TCustomCommPort::OpenDevice() {
    port_.reset(serial::CreateFileA(ComDeviceName(comNumber_).c_str(), serial::GENERIC_READ | serial::GENERIC_WRITE, 0,
                                    serial::OPEN_EXISTING,
                                    serial::FILE_FLAG_OVERLAPPED | serial::FILE_ATTRIBUTE_NORMAL));
}

void TCustomCommPort::ConfigureDevice() {
    serial::SetupComm(port_.get(), inBuffSize_, outBuffSize_);
    serial::SetCommTimeouts(port_.get(), serial::CommTimeouts{});
    SetBaudRate(baudRate_);
    SetParity(parity_);
    SetStopBits(stopBits_);
    SetDataBits(dataBits_);
}

void TCustomCommPort::StartWorkers() {
    ++workerGeneration_;
    deviceLost_.store(false);
    // Plain waits: a worker's synchronised call does not run during them.
    statusThread_ = std::make_unique<TStatusThread>(*this);
    statusThread_->Resume();
    serial::WaitForSingleObject(statusReady_.get(), kReadyWaitMs);
    serial::SetCommMask(port_.get(), kOpenEventMask);
    readThread_ = std::make_unique<TReadThread>(*this);
    readThread_->Resume();
    serial::WaitForSingleObject(readReady_.get(), kReadyWaitMs);
    writeThread_ = std::make_unique<TWriteThread>(*this);
    writeThread_->Resume();
    serial::WaitForSingleObject(writeReady_.get(), kReadyWaitMs);
}

template <class Worker>
void TCustomCommPort::StopWorker(std::unique_ptr<Worker>& worker) {
    if (!worker) return;
    worker->Terminate();
    worker->WaitFor();  // runs the worker's pending synchronised call, if any
    worker.reset();
}

void TCustomCommPort::Close() {
    closing_.store(true);
    openPending_ = false;
    if (!opened_) return;
    if (MustDeferClose()) {
        closePending_ = true;
        return;
    }
    FinishClose();
}

void TCustomCommPort::FinishClose() {
    StopAwaitingDevice();
    lostPending_ = false;
    reconnectPending_ = false;
    {
        vcl::ScopedFlag releasing(closeInProgress_);
        ReleaseDevice();
    }
    opened_ = false;
    closePending_ = false;
    DoNotify(OnClose);
    if (std::exchange(openPending_, false)) Open();
}

void TCustomCommPort::CompletePending() {
    if (MustDeferClose()) return;
    if (closePending_)
        FinishClose();
    else if (lostPending_)
        DeviceLost(workerGeneration_);
    else if (reconnectPending_)
        Reconnect();
}

void TCustomCommPort::DeviceLost(std::uint64_t generation) {
    // A report of workers already replaced, or of a run already over.
    if (generation != workerGeneration_ || !opened_ || closing_.load() || awaitingDevice_) return;
    if (MustDeferClose()) {
        // Stopping the workers now would wait for the one whose handler is
        // on the stack; RunRaised completes this once that has returned.
        lostPending_ = true;
        return;
    }
    lostPending_ = false;
    DropDevice();
}

void TCustomCommPort::Reconnect() {
    if (!opened_ || closing_.load()) return;
    if (MustDeferClose()) {
        reconnectPending_ = true;
        return;
    }
    reconnectPending_ = false;
    if (!awaitingDevice_) DropDevice();
    if (awaitingDevice_) TryReopen();
}

// Ends the workers and the handle while the run goes on without them.
void TCustomCommPort::DropDevice() {
    // From here on, not only once the handle has gone: a handler run while
    // the workers stop must still find the port open.
    awaitingDevice_ = true;
    {
        vcl::ScopedFlag releasing(closeInProgress_);
        StopWorkersAndDevice();
    }
    {
        std::lock_guard lock(receiveLock_);
        receiveCount_.store(0);
    }
    lostPending_ = false;
    // A handler that ran while the workers stopped closed the port: its
    // queued completion ran inside the stop, where it had to wait, so the
    // close is completed here.
    if (closePending_) {
        FinishClose();
        return;
    }
    {
        // Also when the handler throws: a run left waiting with no timer
        // would never come back.
        struct AwaitDevice {
            TCustomCommPort& port;
            ~AwaitDevice() {
                if (port.awaitingDevice_ && !port.closing_.load()) port.reopenTimer_.SetEnabled(true);
            }
        } await{*this};
        DoNotify(OnInputGap);
    }
    // The handler may have ended or renewed the run.
    if (std::exchange(reconnectPending_, false) && awaitingDevice_ && !closing_.load()) TryReopen();
}

void TCustomCommPort::TryReopen() {
    if (!awaitingDevice_ || closing_.load()) {
        StopAwaitingDevice();
        return;
    }
    OpenDevice();
    if (!port_.valid()) return;  // still away; no message, the next tick tries again
    reopenTimer_.SetEnabled(false);
    ConfigureDevice();
    try {
        StartWorkers();
    } catch (...) {
        // A worker that could not be made: wait as if the device were still
        // away, rather than end the run from a timer. Those that started may
        // have delivered bytes: a break, as at a loss.
        DropDevice();
        return;
    }
    awaitingDevice_ = false;
}

void TCustomCommPort::StopAwaitingDevice() {
    awaitingDevice_ = false;
    reopenTimer_.SetEnabled(false);
}

template <class Call>
void TCustomCommPort::RunRaised(Call call) {
    ++runningHandlers_;
    struct Leave {
        TCustomCommPort& port;
        ~Leave() {
            if (--port.runningHandlers_ > 0 || !(port.closePending_ || port.lostPending_ || port.reconnectPending_))
                return;
            // Still inside the worker's synchronised call: the close can
            // only be completed once this call has returned to the worker.
            std::weak_ptr<const bool> alive = port.alive_;
            TCustomCommPort* self = &port;
            vcl::Queue([self, alive] {
                if (!alive.expired()) self->CompletePending();
            });
        }
    } leave{*this};
    call();
}

// Stops whichever workers run, closes the device and frees both buffers.
void TCustomCommPort::ReleaseDevice() {
    StopWorkersAndDevice();
    transmitBuffer_.reset();
    receiveBuffer_.reset();
    receiveCount_.store(0);
    transmitCount_.store(0);
}

void TCustomCommPort::StopWorkersAndDevice() {
    StopWorker(writeThread_);
    serial::SetEvent(readWake_.get());
    StopWorker(readThread_);
    // Completes the status thread's pending WaitCommEvent.
    const bool released = port_.valid() && serial::SetCommMask(port_.get(), 0);
    if (statusThread_) {
        statusThread_->Terminate();
        // When the empty mask failed, or did not release the worker in time,
        // the wait is cancelled before the worker and the record it waits on
        // go (a worker may leave its wait pending). Where the wait cannot be
        // cancelled on its own record (no CancelIoEx, or nothing pending
        // there), or the driver ignores the cancel, closing the handle ends
        // whatever the worker waits on.
        if (!released || !statusThread_->WaitFor(kStatusStopWait)) {
            if (!serial::CancelIoEx(port_.get(), statusThread_->WaitRecord()) ||
                !statusThread_->WaitFor(kStatusStopWait))
                port_.reset();
        }
    }
    StopWorker(statusThread_);
    port_.reset();
}

std::uint32_t TCustomCommPort::Read(void* destination, std::uint32_t requested) {
    if (!Connected() || closing_.load()) return 0;
    std::lock_guard lock(receiveLock_);
    const std::uint32_t count = receiveCount_.load();
    const std::uint32_t n = std::min(requested, count);
    if (n > 0) {
        std::memcpy(destination, receiveBuffer_.get(), n);
        std::memmove(receiveBuffer_.get(), receiveBuffer_.get() + n, count - n);
    }
    receiveCount_.store(count - n);
    return n;
}

std::int16_t TCustomCommPort::ReadChar() {
    if (receiveCount_.load() == 0) return -1;
    std::uint8_t byte;
    if (Read(&byte, 1) == 0) return -1;
    return byte;
}

void TCustomCommPort::RaiseFromWorker(const TCommEventProperty<vcl::TNotifyEvent>& event) {
    RunRaised([&] { DoNotify(event); });
}

void TCustomCommPort::RaiseDataAvailFromWorker() {
    RunRaised([&] { DoDataAvail(); });
}

void TCustomCommPort::RaiseErrorFromWorker(std::uint32_t errors) {
    RunRaised([&] { DoError(errors); });
}

void TCustomCommPort::DoNotify(const TCommEventProperty<vcl::TNotifyEvent>& event) {
    // A copy: the handler may reassign its own event.
    if (vcl::TNotifyEvent handler = event.Get()) handler(this);
}

void TCustomCommPort::DoDataAvail() {
    if (cpTCommDataAvailEvent handler = OnDataAvail.Get())
        handler(this, static_cast<std::int32_t>(receiveCount_.load()));
}

void TCustomCommPort::DoError(std::uint32_t errors) {
    if (cpTCommErrorEvent handler = OnErrorSignal.Get()) handler(this, static_cast<std::int32_t>(errors));
}

}  // namespace commport
