#pragma once
// Serial port component: owns one COM port, opened for overlapped I/O and
// served by three worker threads while open.
//
// What it offers is what a form that holds it uses: Open, Close, Connected,
// Read and ReadChar, the line settings and the events. It also keeps a
// transmit buffer drained by a write worker, as the component always has,
// but offers no operation that fills it: this program never sends, and the
// native tests reach the buffer through CommPortTestAccess.
//
// Thread contract:
// - Every public operation, every property write and every event handler
//   runs on the main thread.
// - A worker waits in its synchronised call until its handler returns, so
//   the workers cannot be stopped while a handler that one of them raised is
//   on the main thread's stack (nested message dispatch lets Close, Open and
//   even a second Close in there). The component counts those handlers;
//   Close made while one runs, or while another Close waits for a worker,
//   only marks the close pending, and a call queued to the main thread
//   completes it once the last of them has returned. From Close on, Read
//   delivers nothing: the bytes still buffered go with the port. Open during
//   a pending close completes it first, or, when it cannot yet, opens again
//   right after it.
// - The receive lock guards the receive buffer and the receive count (read
//   thread appending, Read taking from the front, a rate change emptying
//   them), and spans a read pass from asking the driver to appending; the transmit lock guards
//   the transmit buffer and count (write thread). No thread holds both, and no
//   worker holds either during a synchronised call.
// - Shared without a lock, hence atomic: the closing flag (written by the
//   main thread, polled by the workers), the receive count where it is only
//   tested (ReadChar, the workers' tests, OnDataAvail's Count), the transmit
//   count's test in the write thread, and whether a handler is assigned.
// - Everything else (settings, DCB, buffer sizes, port handle, worker
//   references) is written by the main thread only while no worker runs, or
//   is read by the workers only. The workers use their own copies of the port
//   handle: when the status worker does not end in time, Close cancels its
//   wait and closes the handle before that worker has ended.
// - Close always completes: a worker blocked in a handler runs it inside
//   Close's wait, and a status wait that the empty mask does not release is
//   cancelled.
// - The device may go during a run (see DeviceGone.h). The first worker
//   that meets such a failure sets the lost flag, which ends every worker's
//   loop, and queues DeviceLost to the main thread. There, once no handler
//   of a worker is on the stack, the workers are stopped and the dead handle
//   closed, ending its pending I/O; the run goes on with no handle, and a
//   main-thread timer tries to open the same port every kReopenInterval,
//   quietly. When it opens, the settings are applied again and new workers
//   start, as in Open. Close (Stop, shut-down, session end) ends the waiting.
//   OnOpen and OnClose are not raised for the absence: to its users the port
//   stays open, and Connected stays true, from the report on, also inside
//   handlers that run while the workers stop.
// - Reconnect (after the system resumes from sleep) does the same to a port
//   whose device is there: workers stopped, handle closed, then reopened at
//   once through the same path, and every kReopenInterval while that fails.
//   Made while a handler runs or a stop is under way, it is done once that
//   has returned, as a close is.
// - An absence is a break in the input: bytes from before it never belong
//   with bytes from after it. Once the workers have stopped, what the receive
//   buffer still holds is dropped (the workers raised OnDataAvail for all of
//   it already; only a handler that left bytes behind loses them), and
//   OnInputGap is raised on the main thread, before any worker of the reopen
//   starts and with no worker-raised handler on the stack, so that the owner
//   ends the line it was assembling. Not raised when a Close asked for during
//   the stop ends the run instead: that close completes there.
// - Stopping the status worker is bounded: when neither the empty mask nor
//   the cancel of its wait releases it in time, the handle is closed, which
//   ends every wait on it; Close and the absence's stop always complete.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "components/CommPort/CommPortTypes.h"
#include "components/CommPort/SerialDevice.h"
#include "framework/Classes.h"
#include "framework/Timer.h"

namespace commport {

class TStatusThread;
class TReadThread;
class TWriteThread;
class TCommThread;

class TCustomCommPort : public vcl::TComponent {
public:
    explicit TCustomCommPort(vcl::TComponent* owner);
    ~TCustomCommPort() override;

    // How often a port whose device has gone tries to open it again.
    static constexpr std::uint32_t kReopenInterval = 2000;  // milliseconds

    // False when already open or when the device cannot be opened (after
    // showing "Error opening com port" and the system's reason).
    bool Open();
    // Stops the workers, closes the device, frees the buffers and raises
    // OnClose; when called from inside a worker-raised handler it completes
    // later (see above), still raising OnClose once.
    void Close();
    // True from a successful Open until Close, also while the device is away.
    bool Connected() const { return port_.valid() || awaitingDevice_; }
    // While open: closes the device and opens it again quietly with the same
    // settings, as after its absence (see above); for a resume from sleep,
    // after which a handle may answer without error and deliver nothing.
    void Reconnect();
    // Moves up to `requested` bytes, oldest first, out of the receive buffer.
    std::uint32_t Read(void* destination, std::uint32_t requested);
    // The oldest received byte (0 to 255), or -1 when none is waiting.
    std::int16_t ReadChar();

protected:
    cpTBaudRate BaudRate() const { return baudRate_; }
    // On the open port the rate changes at once, and when it differs, the
    // input received so far (the driver's queue, the receive buffer) is
    // dropped: it came at the old rate. The owner ends the line it was
    // assembling.
    void SetBaudRate(cpTBaudRate value);
    cpTComNumber ComNumber() const { return comNumber_; }
    void SetComNumber(cpTComNumber value);
    cpTDataBits DataBits() const { return dataBits_; }
    void SetDataBits(cpTDataBits value);
    std::uint32_t InBuffSize() const { return inBuffSize_; }
    void SetInBuffSize(std::uint32_t value);
    cpTParity Parity() const { return parity_; }
    void SetParity(cpTParity value);
    cpTStopBits StopBits() const { return stopBits_; }
    void SetStopBits(cpTStopBits value);
    std::uint32_t OutBuffSize() const { return outBuffSize_; }
    void SetOutBuffSize(std::uint32_t value);

    // The component's full set of events. OnDTRSignal, OnRxDSignal and
    // OnTxDSignal can be assigned like the others, but no line event raises
    // them: the port reports no such change.
    TCommEventProperty<vcl::TNotifyEvent> OnOpen;
    TCommEventProperty<vcl::TNotifyEvent> OnClose;
    TCommEventProperty<vcl::TNotifyEvent> OnCTSSignal;
    TCommEventProperty<vcl::TNotifyEvent> OnDSRSignal;
    TCommEventProperty<vcl::TNotifyEvent> OnDTRSignal;
    TCommEventProperty<vcl::TNotifyEvent> OnRLSDSignal;
    TCommEventProperty<vcl::TNotifyEvent> OnTxEmptySignal;
    TCommEventProperty<vcl::TNotifyEvent> OnRxDSignal;
    TCommEventProperty<vcl::TNotifyEvent> OnTxDSignal;
    TCommEventProperty<cpTCommDataAvailEvent> OnDataAvail;
    TCommEventProperty<vcl::TNotifyEvent> OnBreakSignal;
    TCommEventProperty<cpTCommErrorEvent> OnErrorSignal;
    TCommEventProperty<vcl::TNotifyEvent> OnRingSignal;
    // The input had a break (the device went, or Reconnect): what comes next
    // does not continue what came before.
    TCommEventProperty<vcl::TNotifyEvent> OnInputGap;

private:
    friend class TCommThread;
    friend class TStatusThread;
    friend class TReadThread;
    friend class TWriteThread;
    friend struct CommPortTestAccess;  // native tests reach the transmit buffer

    template <class Edit>
    void ApplyToDevice(Edit edit);
    template <class Worker>
    void StopWorker(std::unique_ptr<Worker>& worker);
    void OpenDevice();
    void ConfigureDevice();
    void StartWorkers();
    void StopWorkersAndDevice();
    void ReleaseDevice();
    void DeviceLost(std::uint64_t generation);
    void DropDevice();
    void TryReopen();
    void StopAwaitingDevice();
    bool MustDeferClose() const { return runningHandlers_ > 0 || closeInProgress_; }
    void FinishClose();
    void CompletePending();

    // Runs, on the main thread, a handler call that a worker handed over.
    template <class Call>
    void RunRaised(Call call);

    // Main-thread ends of the workers' synchronised calls.
    void RaiseFromWorker(const TCommEventProperty<vcl::TNotifyEvent>& event);
    void RaiseDataAvailFromWorker();
    void RaiseErrorFromWorker(std::uint32_t errors);
    void DoNotify(const TCommEventProperty<vcl::TNotifyEvent>& event);
    void DoDataAvail();
    void DoError(std::uint32_t errors);

    serial::Device port_;
    serial::Dcb dcb_{};
    cpTComNumber comNumber_ = cnCOM1;
    cpTBaudRate baudRate_ = br4800;
    cpTParity parity_ = paNone;
    cpTStopBits stopBits_ = sb1_0;
    cpTDataBits dataBits_ = db8;
    std::unique_ptr<TStatusThread> statusThread_;
    serial::Event statusReady_;
    std::unique_ptr<TWriteThread> writeThread_;
    serial::Event writeReady_;
    std::unique_ptr<TReadThread> readThread_;
    serial::Event readWake_;
    serial::Event readReady_;
    std::atomic<bool> closing_{false};
    std::mutex transmitLock_;
    std::mutex receiveLock_;
    std::unique_ptr<std::uint8_t[]> transmitBuffer_;
    std::uint32_t outBuffSize_ = 4096;
    std::atomic<std::uint32_t> transmitCount_{0};
    std::unique_ptr<std::uint8_t[]> receiveBuffer_;
    std::uint32_t inBuffSize_ = 4096;
    std::atomic<std::uint32_t> receiveCount_{0};
    bool opened_ = false;
    // Set by the first worker that finds the device gone; cleared for new workers.
    std::atomic<bool> deviceLost_{false};

    // Main thread only.
    int runningHandlers_ = 0;             // worker-raised handlers on the stack
    bool closeInProgress_ = false;        // FinishClose is waiting for the workers
    bool closePending_ = false;           // Close was asked for and is not yet done
    bool openPending_ = false;            // Open was asked for during a pending close
    bool lostPending_ = false;            // the device went while a handler ran
    bool reconnectPending_ = false;       // Reconnect was asked for while a handler ran
    bool awaitingDevice_ = false;         // the run goes on without a handle
    std::uint64_t workerGeneration_ = 0;  // counts worker starts; older lost reports are stale
    vcl::TTimer reopenTimer_{nullptr};
    // Queued completions hold it weakly: a destroyed component ignores them.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

// The component as a form stores it: every property and event published.
class TCommPort : public TCustomCommPort {
public:
    using TCustomCommPort::TCustomCommPort;

    using TCustomCommPort::BaudRate;
    using TCustomCommPort::ComNumber;
    using TCustomCommPort::DataBits;
    using TCustomCommPort::InBuffSize;
    using TCustomCommPort::OutBuffSize;
    using TCustomCommPort::Parity;
    using TCustomCommPort::SetBaudRate;
    using TCustomCommPort::SetComNumber;
    using TCustomCommPort::SetDataBits;
    using TCustomCommPort::SetInBuffSize;
    using TCustomCommPort::SetOutBuffSize;
    using TCustomCommPort::SetParity;
    using TCustomCommPort::SetStopBits;
    using TCustomCommPort::StopBits;

    using TCustomCommPort::OnBreakSignal;
    using TCustomCommPort::OnClose;
    using TCustomCommPort::OnCTSSignal;
    using TCustomCommPort::OnDataAvail;
    using TCustomCommPort::OnDSRSignal;
    using TCustomCommPort::OnDTRSignal;
    using TCustomCommPort::OnErrorSignal;
    using TCustomCommPort::OnInputGap;
    using TCustomCommPort::OnOpen;
    using TCustomCommPort::OnRingSignal;
    using TCustomCommPort::OnRLSDSignal;
    using TCustomCommPort::OnRxDSignal;
    using TCustomCommPort::OnTxDSignal;
    using TCustomCommPort::OnTxEmptySignal;
};

}  // namespace commport
