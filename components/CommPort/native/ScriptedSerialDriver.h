#pragma once
// The native build's serial driver and OS events, behind the same calls as
// kernel32 (SerialDevice.h). Tests play the far end of each line and script
// the driver's answers.
//
// Model: ports are "\\.\COMn"; each line has an input queue of the size that
// SetupComm last asked for (4096 before), bytes beyond it are dropped with
// CE_RXOVER as a UART would. Events in the mask are recorded and complete one
// WaitCommEvent, at once or later; SetCommMask completes a pending wait with
// an empty mask; a wait with an empty mask fails (ERROR_INVALID_PARAMETER).
// ReadFile asking for more than is queued goes pending until it arrives (all
// time-outs zero). PurgeComm with PURGE_RXCLEAR empties the input queue and
// leaves a pending read pending, as Windows does. Written bytes leave at once and raise EV_TXEMPTY. Handles
// are exclusive: a second CreateFileA of an open line fails with
// ERROR_ACCESS_DENIED. CancelIoEx ends the pending wait or read on its
// record, CloseHandle every one, with ERROR_OPERATION_ABORTED, whichever
// thread started it; CancelIoEx with nothing pending on the record fails
// (ERROR_NOT_FOUND).
//
// Thread contract: every member may be called from any thread. One driver
// mutex guards all line state; each event has its own mutex and condition
// variable, and no wait holds the driver mutex.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/CommPort/SerialDevice.h"

namespace serial::scripted {

enum class Call {
    CreateFileA,
    CloseHandle,
    SetupComm,
    SetCommTimeouts,
    GetCommState,
    SetCommState,
    SetCommMask,
    WaitCommEvent,
    GetCommModemStatus,
    ClearCommError,
    PurgeComm,
    ReadFile,
    WriteFile,
    GetOverlappedResult,
    CancelIoEx,
    CreateEvent,  // scripted failures only; never logged
};
const char* CallName(Call call);

// The calling thread's last error, as set by the seam's calls.
std::uint32_t LastError();

struct LoggedCall {
    Call call;
    int port;             // the line's number, 0 when the handle was unknown
    std::uint32_t value;  // SetCommMask's mask, SetupComm's input size, a transfer's count; else 0
};

struct LineState {
    bool open = false;
    int opens = 0;  // successful CreateFileA calls so far
    Dcb dcb;        // as the last SetCommState left it
    int setCommStateCalls = 0;
    std::uint32_t inQueueSize = 4096, outQueueSize = 4096;  // from SetupComm
    std::optional<CommTimeouts> timeouts;
    std::uint32_t eventMask = 0;
    std::size_t inputQueued = 0;
    bool waitPending = false;  // a WaitCommEvent is pending
    int waitBlocked = 0;       // threads inside GetOverlappedResult on that wait
    int cancelledWaits = 0;    // WaitCommEvent calls that CancelIoEx ended
};

class ScriptedSerialDriver {
public:
    static ScriptedSerialDriver& Instance();

    // Forgets every line, script and log entry; the tests call it with all
    // ports closed. Events are left alone.
    void Reset();

    // The far end of line `port` (1 for COM1).
    // Queues bytes and raises EV_RXCHAR; returns how many fitted.
    std::size_t PushInput(int port, std::string_view bytes);
    std::size_t InputRoom(int port);  // bytes the input queue still takes
    std::string TakeOutput(int port);
    // Sets the MS_ bits; each changed line raises its EV_ bit, ring going on EV_RING.
    void SetModemStatus(int port, std::uint32_t modemStatus);
    void RaiseEvents(int port, std::uint32_t events);
    void RaiseLineError(int port, std::uint32_t errors);  // CE_ bits, with EV_ERR
    // The device's settings as another program (or the driver) left them.
    void SetDcb(int port, const Dcb& dcb);

    // Script. A failing call returns false (CreateEvent: no handle) with
    // `error` as its last error, `times` more times (-1: until cleared), after
    // letting the next `after` calls succeed.
    void FailCall(Call call, std::uint32_t error, int times = -1, int after = 0);
    void ClearFailures();
    void SetOpenError(int port, std::uint32_t error);  // 0 opens again
    // The device behind the line goes, as a pulled USB adapter does: every
    // call on the handle open now fails with `error` (CloseHandle and CancelIoEx
    // still succeed), a pending wait or read ends with it, and the line does
    // not open (ERROR_FILE_NOT_FOUND) until Replug. As on Windows, the line
    // opens again only once that handle has been closed.
    void Unplug(int port, std::uint32_t error);
    void Replug(int port);
    // ReadFile and WriteFile report ERROR_IO_PENDING and complete at once.
    void SetCompleteLater(bool later);
    // At most this many bytes accepted per WriteFile.
    void SetWriteLimit(std::uint32_t limit);
    // SetCommMask succeeds but leaves a pending wait pending, as the drivers
    // of some USB adapters do.
    void SetMaskKeepsWait(bool keeps);
    // CancelIoEx reports success and leaves the operation pending, as a
    // driver that ignores cancellation does; only CloseHandle ends it.
    void SetCancelIgnored(bool ignored);
    void SetCallLog(bool enabled);  // on after Reset

    LineState State(int port);
    std::size_t LiveEvents();  // events created and not yet closed
    std::vector<LoggedCall> Calls();
    void ClearCalls();
    // Waits until `done` holds for the line, or the time-out passes.
    bool WaitForState(int port, const std::function<bool(const LineState&)>& done, std::chrono::milliseconds timeout);

    // The seam (SerialDevice.h), natively.
    Handle CreateFileA(const char* name);
    bool CloseHandle(Handle handle);
    bool SetupComm(Handle port, std::uint32_t inQueue, std::uint32_t outQueue);
    bool SetCommTimeouts(Handle port, const CommTimeouts& timeouts);
    bool GetCommState(Handle port, Dcb& dcb);
    bool SetCommState(Handle port, const Dcb& dcb);
    bool SetCommMask(Handle port, std::uint32_t mask);
    bool WaitCommEvent(Handle port, std::uint32_t* eventMask, Overlapped* overlapped);
    bool GetCommModemStatus(Handle port, std::uint32_t* modemStatus);
    bool ClearCommError(Handle port, std::uint32_t* errors, ComStat* stat);
    bool PurgeComm(Handle port, std::uint32_t flags);
    bool ReadFile(Handle port, void* buffer, std::uint32_t count, std::uint32_t* read, Overlapped* overlapped);
    bool WriteFile(Handle port, const void* buffer, std::uint32_t count, std::uint32_t* written,
                   Overlapped* overlapped);
    bool GetOverlappedResult(Handle port, Overlapped* overlapped, std::uint32_t* transferred, bool wait);
    bool CancelIoEx(Handle port, Overlapped* overlapped);
    Handle CreateEvent(bool manualReset, bool initialState);
    bool SetEvent(Handle event);
    bool ResetEvent(Handle event);
    std::uint32_t WaitForSingleObject(Handle object, std::uint32_t milliseconds);

private:
    struct EventObject {
        std::mutex mutex;
        std::condition_variable cv;
        bool signalled = false;
        bool manualReset = false;
    };
    struct PendingWait {
        Overlapped* overlapped;
        std::uint32_t* eventMask;
    };
    struct PendingRead {
        Overlapped* overlapped;
        std::uint8_t* buffer;
        std::uint32_t count;
    };
    struct Line {
        LineState state;
        Handle handle = kInvalidHandle;
        std::deque<std::uint8_t> input;
        std::string output;
        std::uint32_t modemStatus = 0;
        std::uint32_t history = 0;  // recorded events not yet reported
        std::uint32_t errors = 0;   // CE_ bits until ClearCommError
        std::optional<PendingWait> wait;
        std::optional<PendingRead> read;
        std::uint32_t openError = 0;
        std::uint32_t goneError = 0;  // the open handle's device has gone
    };
    struct Failure {
        std::uint32_t error;
        int remaining;
        int skip;
    };

    ScriptedSerialDriver() = default;
    Line& LineOf(int port);                                         // creates it
    Line* Find(Handle handle, Call call, std::uint32_t value = 0);  // logs the call
    bool Fails(Call call);                                          // consumes one scripted failure
    void Record(Line& line, std::uint32_t events);
    void CompleteWait(Line& line, std::uint32_t events, std::uint32_t status);
    void CompleteRead(Line& line, std::uint32_t status);
    void AbortPending(Line& line);
    void Complete(Overlapped* overlapped, std::uint32_t status, std::uint32_t transferred);
    std::shared_ptr<EventObject> EventOf(Handle handle);
    static void Signal(EventObject& event, bool on);
    void Changed();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int, Line> lines_;
    std::map<Handle, int> portHandles_;
    std::map<Handle, std::shared_ptr<EventObject>> events_;
    std::map<Call, Failure> failures_;
    std::vector<LoggedCall> log_;
    bool logging_ = true;
    bool completeLater_ = false;
    std::uint32_t writeLimit_ = UINT32_MAX;
    bool maskKeepsWait_ = false;
    bool cancelIgnored_ = false;
    Handle nextHandle_ = 0x100;
};

}  // namespace serial::scripted
