#include "components/CommPort/native/ScriptedSerialDriver.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "components/CommPort/SerialConstants.h"

namespace serial::scripted {

namespace {
// The status a pending operation carries in Overlapped::Internal, as on Windows.
constexpr std::uintptr_t kStatusPending = 0x103;

thread_local std::uint32_t lastError = 0;

bool Fail(std::uint32_t error) {
    lastError = error;
    return false;
}

// "\\.\COM7" is line 7; anything else names no line.
int PortNumber(const char* name) {
    constexpr std::string_view prefix = "\\\\.\\COM";
    const std::string_view s(name);
    if (s.substr(0, prefix.size()) != prefix) return 0;
    int n = 0;
    const char* first = s.data() + prefix.size();
    const char* last = s.data() + s.size();
    const auto [end, ec] = std::from_chars(first, last, n);
    if (ec != std::errc() || end != last || first == last || *first == '0' || n < 1) return 0;
    return n;
}
}  // namespace

std::uint32_t LastError() { return lastError; }

const char* CallName(Call call) {
    switch (call) {
    case Call::CreateFileA:
        return "CreateFileA";
    case Call::CloseHandle:
        return "CloseHandle";
    case Call::SetupComm:
        return "SetupComm";
    case Call::SetCommTimeouts:
        return "SetCommTimeouts";
    case Call::GetCommState:
        return "GetCommState";
    case Call::SetCommState:
        return "SetCommState";
    case Call::SetCommMask:
        return "SetCommMask";
    case Call::WaitCommEvent:
        return "WaitCommEvent";
    case Call::GetCommModemStatus:
        return "GetCommModemStatus";
    case Call::ClearCommError:
        return "ClearCommError";
    case Call::PurgeComm:
        return "PurgeComm";
    case Call::ReadFile:
        return "ReadFile";
    case Call::WriteFile:
        return "WriteFile";
    case Call::GetOverlappedResult:
        return "GetOverlappedResult";
    case Call::CancelIoEx:
        return "CancelIoEx";
    case Call::CreateEvent:
        return "CreateEvent";
    }
    return "?";
}

ScriptedSerialDriver& ScriptedSerialDriver::Instance() {
    // Never destroyed: workers may still call in while statics go at exit.
    static ScriptedSerialDriver* driver = new ScriptedSerialDriver;
    return *driver;
}

void ScriptedSerialDriver::Reset() {
    std::lock_guard lock(mutex_);
    lines_.clear();
    portHandles_.clear();
    failures_.clear();
    log_.clear();
    logging_ = true;
    completeLater_ = false;
    writeLimit_ = UINT32_MAX;
    maskKeepsWait_ = false;
    cancelIgnored_ = false;
}

ScriptedSerialDriver::Line& ScriptedSerialDriver::LineOf(int port) {
    auto [it, fresh] = lines_.try_emplace(port);
    if (fresh) {
        // A typical power-on state, deliberately unlike what the component writes.
        Dcb& dcb = it->second.state.dcb;
        dcb.BaudRate = 9600;
        dcb.Flags = 0x0001 | 0x0002 | 0x4000;  // binary, parity check, abort on error
        dcb.ByteSize = 7;
        dcb.Parity = EVENPARITY;
        dcb.StopBits = TWOSTOPBITS;
        it->second.modemStatus = MS_CTS_ON | MS_DSR_ON;
    }
    return it->second;
}

void ScriptedSerialDriver::Changed() { changed_.notify_all(); }

ScriptedSerialDriver::Line* ScriptedSerialDriver::Find(Handle handle, Call call, std::uint32_t value) {
    auto it = portHandles_.find(handle);
    if (logging_) log_.push_back({call, it == portHandles_.end() ? 0 : it->second, value});
    if (it == portHandles_.end()) {
        lastError = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    Line& line = lines_.at(it->second);
    if (line.goneError && call != Call::CloseHandle && call != Call::CancelIoEx) {
        lastError = line.goneError;
        return nullptr;
    }
    return &line;
}

bool ScriptedSerialDriver::Fails(Call call) {
    auto it = failures_.find(call);
    if (it == failures_.end()) return false;
    if (it->second.skip > 0) {
        --it->second.skip;
        return false;
    }
    lastError = it->second.error;
    if (it->second.remaining > 0 && --it->second.remaining == 0) failures_.erase(it);
    return true;
}

// ---- events ----

std::shared_ptr<ScriptedSerialDriver::EventObject> ScriptedSerialDriver::EventOf(Handle handle) {
    std::lock_guard lock(mutex_);
    auto it = events_.find(handle);
    return it == events_.end() ? nullptr : it->second;
}

void ScriptedSerialDriver::Signal(EventObject& event, bool on) {
    {
        std::lock_guard lock(event.mutex);
        event.signalled = on;
    }
    if (on) event.cv.notify_all();
}

Handle ScriptedSerialDriver::CreateEvent(bool manualReset, bool initialState) {
    auto event = std::make_shared<EventObject>();
    event->manualReset = manualReset;
    event->signalled = initialState;
    std::lock_guard lock(mutex_);
    if (Fails(Call::CreateEvent)) return 0;
    const Handle h = nextHandle_;
    nextHandle_ += 4;
    events_.emplace(h, std::move(event));
    return h;
}

bool ScriptedSerialDriver::SetEvent(Handle handle) {
    auto event = EventOf(handle);
    if (!event) return Fail(ERROR_INVALID_HANDLE);
    Signal(*event, true);
    return true;
}

bool ScriptedSerialDriver::ResetEvent(Handle handle) {
    auto event = EventOf(handle);
    if (!event) return Fail(ERROR_INVALID_HANDLE);
    Signal(*event, false);
    return true;
}

std::uint32_t ScriptedSerialDriver::WaitForSingleObject(Handle handle, std::uint32_t milliseconds) {
    auto event = EventOf(handle);
    if (!event) {
        lastError = ERROR_INVALID_HANDLE;
        return WAIT_FAILED;
    }
    std::unique_lock lock(event->mutex);
    auto signalled = [&] { return event->signalled; };
    if (milliseconds == INFINITE) {
        event->cv.wait(lock, signalled);
    } else if (!event->cv.wait_for(lock, std::chrono::milliseconds(milliseconds), signalled)) {
        return WAIT_TIMEOUT;
    }
    if (!event->manualReset) event->signalled = false;
    return WAIT_OBJECT_0;
}

// ---- completion of pending operations (driver mutex held) ----

void ScriptedSerialDriver::Complete(Overlapped* overlapped, std::uint32_t status, std::uint32_t transferred) {
    overlapped->Internal = status;
    overlapped->InternalHigh = transferred;
    auto it = events_.find(overlapped->hEvent);
    if (it != events_.end()) Signal(*it->second, true);
}

void ScriptedSerialDriver::CompleteWait(Line& line, std::uint32_t events, std::uint32_t status) {
    *line.wait->eventMask = events;
    Complete(line.wait->overlapped, status, 0);
    line.wait.reset();
    line.state.waitPending = false;
    Changed();
}

void ScriptedSerialDriver::CompleteRead(Line& line, std::uint32_t status) {
    PendingRead& read = *line.read;
    std::uint32_t n = 0;
    if (status == 0) {
        n = read.count;
        std::copy_n(line.input.begin(), n, read.buffer);
        line.input.erase(line.input.begin(), line.input.begin() + n);
        line.state.inputQueued = line.input.size();
    }
    Complete(read.overlapped, status, n);
    line.read.reset();
}

void ScriptedSerialDriver::AbortPending(Line& line) {
    if (line.wait) CompleteWait(line, 0, ERROR_OPERATION_ABORTED);
    if (line.read) CompleteRead(line, ERROR_OPERATION_ABORTED);
}

void ScriptedSerialDriver::Record(Line& line, std::uint32_t events) {
    line.history |= events & line.state.eventMask;
    if (line.wait && line.history) {
        CompleteWait(line, line.history, 0);
        line.history = 0;
    }
}

// ---- the far end and the script ----

std::size_t ScriptedSerialDriver::PushInput(int port, std::string_view bytes) {
    std::lock_guard lock(mutex_);
    Line& line = LineOf(port);
    const std::size_t room =
        line.state.inQueueSize > line.input.size() ? line.state.inQueueSize - line.input.size() : 0;
    const std::size_t taken = std::min(room, bytes.size());
    line.input.insert(line.input.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    line.state.inputQueued = line.input.size();
    if (line.read && line.input.size() >= line.read->count) CompleteRead(line, 0);
    std::uint32_t events = taken > 0 ? EV_RXCHAR : 0;
    if (taken < bytes.size()) {
        line.errors |= CE_RXOVER;
        events |= EV_ERR;
    }
    Record(line, events);
    Changed();
    return taken;
}

std::size_t ScriptedSerialDriver::InputRoom(int port) {
    std::lock_guard lock(mutex_);
    const Line& line = LineOf(port);
    return line.state.inQueueSize > line.input.size() ? line.state.inQueueSize - line.input.size() : 0;
}

std::string ScriptedSerialDriver::TakeOutput(int port) {
    std::lock_guard lock(mutex_);
    return std::exchange(LineOf(port).output, {});
}

void ScriptedSerialDriver::SetModemStatus(int port, std::uint32_t modemStatus) {
    std::lock_guard lock(mutex_);
    Line& line = LineOf(port);
    const std::uint32_t changed = line.modemStatus ^ modemStatus;
    line.modemStatus = modemStatus;
    std::uint32_t events = 0;
    if (changed & MS_CTS_ON) events |= EV_CTS;
    if (changed & MS_DSR_ON) events |= EV_DSR;
    if (changed & MS_RLSD_ON) events |= EV_RLSD;
    if (changed & modemStatus & MS_RING_ON) events |= EV_RING;
    Record(line, events);
}

void ScriptedSerialDriver::RaiseEvents(int port, std::uint32_t events) {
    std::lock_guard lock(mutex_);
    Record(LineOf(port), events);
}

void ScriptedSerialDriver::RaiseLineError(int port, std::uint32_t errors) {
    std::lock_guard lock(mutex_);
    Line& line = LineOf(port);
    line.errors |= errors;
    Record(line, EV_ERR);
}

void ScriptedSerialDriver::SetDcb(int port, const Dcb& dcb) {
    std::lock_guard lock(mutex_);
    LineOf(port).state.dcb = dcb;
}

void ScriptedSerialDriver::FailCall(Call call, std::uint32_t error, int times, int after) {
    std::lock_guard lock(mutex_);
    if (times == 0)
        failures_.erase(call);
    else
        failures_[call] = {error, times, after};
}

void ScriptedSerialDriver::ClearFailures() {
    std::lock_guard lock(mutex_);
    failures_.clear();
}

void ScriptedSerialDriver::SetOpenError(int port, std::uint32_t error) {
    std::lock_guard lock(mutex_);
    LineOf(port).openError = error;
}

void ScriptedSerialDriver::Unplug(int port, std::uint32_t error) {
    std::lock_guard lock(mutex_);
    Line& line = LineOf(port);
    line.openError = ERROR_FILE_NOT_FOUND;
    line.input.clear();
    line.state.inputQueued = 0;
    if (!line.state.open) return;
    line.goneError = error;
    if (line.wait) CompleteWait(line, 0, error);
    if (line.read) CompleteRead(line, error);
    Changed();
}

void ScriptedSerialDriver::Replug(int port) {
    std::lock_guard lock(mutex_);
    LineOf(port).openError = 0;
}

void ScriptedSerialDriver::SetCompleteLater(bool later) {
    std::lock_guard lock(mutex_);
    completeLater_ = later;
}

void ScriptedSerialDriver::SetWriteLimit(std::uint32_t limit) {
    std::lock_guard lock(mutex_);
    writeLimit_ = limit;
}

void ScriptedSerialDriver::SetMaskKeepsWait(bool keeps) {
    std::lock_guard lock(mutex_);
    maskKeepsWait_ = keeps;
}

void ScriptedSerialDriver::SetCancelIgnored(bool ignored) {
    std::lock_guard lock(mutex_);
    cancelIgnored_ = ignored;
}

void ScriptedSerialDriver::SetCallLog(bool enabled) {
    std::lock_guard lock(mutex_);
    logging_ = enabled;
}

LineState ScriptedSerialDriver::State(int port) {
    std::lock_guard lock(mutex_);
    return LineOf(port).state;
}

std::size_t ScriptedSerialDriver::LiveEvents() {
    std::lock_guard lock(mutex_);
    return events_.size();
}

std::vector<LoggedCall> ScriptedSerialDriver::Calls() {
    std::lock_guard lock(mutex_);
    return log_;
}

void ScriptedSerialDriver::ClearCalls() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

bool ScriptedSerialDriver::WaitForState(int port, const std::function<bool(const LineState&)>& done,
                                        std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return done(LineOf(port).state); });
}

// ---- the seam ----

Handle ScriptedSerialDriver::CreateFileA(const char* name) {
    std::lock_guard lock(mutex_);
    const int port = PortNumber(name);
    if (logging_) log_.push_back({Call::CreateFileA, port, 0});
    if (Fails(Call::CreateFileA)) return kInvalidHandle;
    if (port == 0) {
        lastError = ERROR_FILE_NOT_FOUND;
        return kInvalidHandle;
    }
    Line& line = LineOf(port);
    if (line.openError) {
        lastError = line.openError;
        return kInvalidHandle;
    }
    if (line.state.open) {
        lastError = ERROR_ACCESS_DENIED;
        return kInvalidHandle;
    }
    line.handle = nextHandle_;
    nextHandle_ += 4;
    line.state.open = true;
    ++line.state.opens;
    line.state.eventMask = 0;
    line.history = 0;
    portHandles_.emplace(line.handle, port);
    Changed();
    return line.handle;
}

bool ScriptedSerialDriver::CloseHandle(Handle handle) {
    std::lock_guard lock(mutex_);
    if (events_.erase(handle)) return true;
    Line* line = Find(handle, Call::CloseHandle);
    if (!line) return false;
    AbortPending(*line);
    portHandles_.erase(handle);
    line->handle = kInvalidHandle;
    line->state.open = false;
    line->goneError = 0;
    Changed();
    return true;
}

bool ScriptedSerialDriver::SetupComm(Handle port, std::uint32_t inQueue, std::uint32_t outQueue) {
    std::lock_guard lock(mutex_);
    Line* line = Find(port, Call::SetupComm, inQueue);
    if (!line || Fails(Call::SetupComm)) return false;
    line->state.inQueueSize = inQueue;
    line->state.outQueueSize = outQueue;
    return true;
}

bool ScriptedSerialDriver::SetCommTimeouts(Handle port, const CommTimeouts& timeouts) {
    std::lock_guard lock(mutex_);
    Line* line = Find(port, Call::SetCommTimeouts);
    if (!line || Fails(Call::SetCommTimeouts)) return false;
    line->state.timeouts = timeouts;
    return true;
}

bool ScriptedSerialDriver::GetCommState(Handle port, Dcb& dcb) {
    std::lock_guard lock(mutex_);
    Line* line = Find(port, Call::GetCommState);
    if (!line || Fails(Call::GetCommState)) return false;
    dcb = line->state.dcb;
    return true;
}

bool ScriptedSerialDriver::SetCommState(Handle port, const Dcb& dcb) {
    std::lock_guard lock(mutex_);
    Line* line = Find(port, Call::SetCommState, dcb.BaudRate);
    if (!line || Fails(Call::SetCommState)) return false;
    line->state.dcb = dcb;
    ++line->state.setCommStateCalls;
    return true;
}

bool ScriptedSerialDriver::SetCommMask(Handle port, std::uint32_t mask) {
    std::lock_guard lock(mutex_);
    Line* line = Find(port, Call::SetCommMask, mask);
    if (!line || Fails(Call::SetCommMask)) return false;
    line->state.eventMask = mask;
    line->history = 0;
    if (line->wait && !maskKeepsWait_) CompleteWait(*line, 0, 0);
    Changed();
    return true;
}

bool ScriptedSerialDriver::WaitCommEvent(Handle port, std::uint32_t* eventMask, Overlapped* overlapped) {
    std::lock_guard lock(mutex_);
    Line* line = Find(port, Call::WaitCommEvent);
    if (!line || Fails(Call::WaitCommEvent)) return false;
    if (line->state.eventMask == 0 || line->wait) return Fail(ERROR_INVALID_PARAMETER);
    if (line->history) {
        *eventMask = std::exchange(line->history, 0);
        return true;
    }
    overlapped->Internal = kStatusPending;
    if (auto it = events_.find(overlapped->hEvent); it != events_.end()) Signal(*it->second, false);
    line->wait = PendingWait{overlapped, eventMask};
    line->state.waitPending = true;
    Changed();
    return Fail(ERROR_IO_PENDING);
}

bool ScriptedSerialDriver::GetCommModemStatus(Handle port, std::uint32_t* modemStatus) {
    std::lock_guard lock(mutex_);
    Line* line = Find(port, Call::GetCommModemStatus);
    if (!line || Fails(Call::GetCommModemStatus)) return false;
    *modemStatus = line->modemStatus;
    return true;
}

bool ScriptedSerialDriver::ClearCommError(Handle port, std::uint32_t* errors, ComStat* stat) {
    std::lock_guard lock(mutex_);
    Line* line = Find(port, Call::ClearCommError);
    if (!line || Fails(Call::ClearCommError)) return false;
    *errors = std::exchange(line->errors, 0);
    *stat = ComStat{};
    stat->cbInQue = static_cast<std::uint32_t>(line->input.size());
    return true;
}

bool ScriptedSerialDriver::PurgeComm(Handle port, std::uint32_t flags) {
    std::lock_guard lock(mutex_);
    Line* line = Find(port, Call::PurgeComm, flags);
    if (!line || Fails(Call::PurgeComm)) return false;
    if (flags & PURGE_RXCLEAR) {
        line->input.clear();
        line->state.inputQueued = 0;
        Changed();
    }
    return true;
}

bool ScriptedSerialDriver::ReadFile(Handle port, void* buffer, std::uint32_t count, std::uint32_t* read,
                                    Overlapped* overlapped) {
    std::lock_guard lock(mutex_);
    Line* line = Find(port, Call::ReadFile, count);
    *read = 0;
    if (!line || Fails(Call::ReadFile)) return false;
    if (line->read) return Fail(ERROR_INVALID_PARAMETER);
    overlapped->Internal = kStatusPending;
    if (auto it = events_.find(overlapped->hEvent); it != events_.end()) Signal(*it->second, false);
    line->read = PendingRead{overlapped, static_cast<std::uint8_t*>(buffer), count};
    if (line->input.size() >= count) {
        CompleteRead(*line, 0);
        if (!completeLater_) {
            *read = static_cast<std::uint32_t>(overlapped->InternalHigh);
            return true;
        }
    }
    return Fail(ERROR_IO_PENDING);
}

bool ScriptedSerialDriver::WriteFile(Handle port, const void* buffer, std::uint32_t count, std::uint32_t* written,
                                     Overlapped* overlapped) {
    std::lock_guard lock(mutex_);
    Line* line = Find(port, Call::WriteFile, count);
    *written = 0;
    if (!line || Fails(Call::WriteFile)) return false;
    const std::uint32_t n = std::min(count, writeLimit_);
    line->output.append(static_cast<const char*>(buffer), n);
    Complete(overlapped, 0, n);
    Record(*line, EV_TXEMPTY);
    if (completeLater_) return Fail(ERROR_IO_PENDING);
    *written = n;
    return true;
}

bool ScriptedSerialDriver::GetOverlappedResult(Handle port, Overlapped* overlapped, std::uint32_t* transferred,
                                               bool wait) {
    std::shared_ptr<EventObject> event;
    int blockedPort = 0;
    {
        std::lock_guard lock(mutex_);
        Line* line = Find(port, Call::GetOverlappedResult);
        if (!line || Fails(Call::GetOverlappedResult)) return false;
        if (wait) {
            auto it = events_.find(overlapped->hEvent);
            if (it == events_.end()) return Fail(ERROR_INVALID_HANDLE);
            event = it->second;
            if (line->wait && line->wait->overlapped == overlapped) {
                blockedPort = portHandles_.at(port);
                ++line->state.waitBlocked;
                Changed();
            }
        }
    }
    if (event) {
        std::unique_lock lock(event->mutex);
        event->cv.wait(lock, [&] { return event->signalled; });
        if (!event->manualReset) event->signalled = false;
    }
    std::lock_guard lock(mutex_);
    if (blockedPort) {
        --LineOf(blockedPort).state.waitBlocked;
        Changed();
    }
    const std::uintptr_t status = overlapped->Internal;
    if (status == kStatusPending) return Fail(ERROR_IO_INCOMPLETE);
    if (status != 0) return Fail(static_cast<std::uint32_t>(status));
    *transferred = static_cast<std::uint32_t>(overlapped->InternalHigh);
    return true;
}

bool ScriptedSerialDriver::CancelIoEx(Handle port, Overlapped* overlapped) {
    std::lock_guard lock(mutex_);
    Line* line = Find(port, Call::CancelIoEx);
    if (!line || Fails(Call::CancelIoEx)) return false;
    const bool pending =
        (line->wait && line->wait->overlapped == overlapped) || (line->read && line->read->overlapped == overlapped);
    if (cancelIgnored_ && pending) return true;
    if (line->wait && line->wait->overlapped == overlapped) {
        CompleteWait(*line, 0, ERROR_OPERATION_ABORTED);
        ++line->state.cancelledWaits;
    } else if (line->read && line->read->overlapped == overlapped)
        CompleteRead(*line, ERROR_OPERATION_ABORTED);
    else
        return Fail(ERROR_NOT_FOUND);
    return true;
}

}  // namespace serial::scripted
