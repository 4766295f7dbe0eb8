// The seam natively: every call goes to the scripted driver.
#include "components/CommPort/SerialDevice.h"
#include "components/CommPort/native/ScriptedSerialDriver.h"

namespace serial {

namespace {
// Forwards each call of the seam to the one scripted driver, so code written against these
// functions runs unchanged on simulated lines. Nothing is kept here: handles, events, pending
// operations and scripted failures all live in the driver. Pointers to records, buffers and masks
// go through uncopied, and the results come straight back.
scripted::ScriptedSerialDriver& Driver() { return scripted::ScriptedSerialDriver::Instance(); }
}  // namespace

// The four unnamed arguments are dropped: access, sharing, disposition and flags have no effect
// natively, and only the name picks the line.
Handle CreateFileA(const char* name, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
    return Driver().CreateFileA(name);
}
bool CloseHandle(Handle handle) { return Driver().CloseHandle(handle); }
bool SetupComm(Handle port, std::uint32_t inQueue, std::uint32_t outQueue) {
    return Driver().SetupComm(port, inQueue, outQueue);
}
bool SetCommTimeouts(Handle port, const CommTimeouts& timeouts) { return Driver().SetCommTimeouts(port, timeouts); }
bool GetCommState(Handle port, Dcb& dcb) { return Driver().GetCommState(port, dcb); }
bool SetCommState(Handle port, const Dcb& dcb) { return Driver().SetCommState(port, dcb); }
bool SetCommMask(Handle port, std::uint32_t mask) { return Driver().SetCommMask(port, mask); }
// The driver's pending wait holds both pointers, so the mask and the record must outlive the wait,
// not just this call.
bool WaitCommEvent(Handle port, std::uint32_t* eventMask, Overlapped* overlapped) {
    return Driver().WaitCommEvent(port, eventMask, overlapped);
}
bool GetCommModemStatus(Handle port, std::uint32_t* modemStatus) {
    return Driver().GetCommModemStatus(port, modemStatus);
}
bool ClearCommError(Handle port, std::uint32_t* errors, ComStat* stat) {
    return Driver().ClearCommError(port, errors, stat);
}
bool PurgeComm(Handle port, std::uint32_t flags) { return Driver().PurgeComm(port, flags); }
// A pending read keeps the buffer's address; the buffer must stay in place until the read
// completes or is ended.
bool ReadFile(Handle port, void* buffer, std::uint32_t count, std::uint32_t* read, Overlapped* overlapped) {
    return Driver().ReadFile(port, buffer, count, read, overlapped);
}
bool WriteFile(Handle port, const void* buffer, std::uint32_t count, std::uint32_t* written, Overlapped* overlapped) {
    return Driver().WriteFile(port, buffer, count, written, overlapped);
}
bool GetOverlappedResult(Handle port, Overlapped* overlapped, std::uint32_t* transferred, bool wait) {
    return Driver().GetOverlappedResult(port, overlapped, transferred, wait);
}
bool CancelIoEx(Handle port, Overlapped* overlapped) { return Driver().CancelIoEx(port, overlapped); }
// Kept per thread, so ask on the thread whose call failed, before it makes another call that may
// replace the value.
std::uint32_t GetLastError() { return scripted::LastError(); }

// A failure scripted for Call::CreateEvent shows up here as a missing handle.
Handle CreateEventA(bool manualReset, bool initialState) { return Driver().CreateEvent(manualReset, initialState); }
bool SetEvent(Handle event) { return Driver().SetEvent(event); }
bool ResetEvent(Handle event) { return Driver().ResetEvent(event); }
std::uint32_t WaitForSingleObject(Handle object, std::uint32_t milliseconds) {
    return Driver().WaitForSingleObject(object, milliseconds);
}

}  // namespace serial
