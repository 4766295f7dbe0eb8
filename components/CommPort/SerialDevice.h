#pragma once
// The serial port component's only way to the device and to OS events. The
// functions mirror the kernel32 calls of the same names; on Windows they
// forward to kernel32, natively to a scripted driver used by the tests.
// The records have the layout of their Win32 counterparts, so the Windows
// build hands them to the kernel as they are. The EV_, CE_, ERROR_ and other
// constants are in SerialConstants.h: windows.h defines them as macros, and
// this header must stay includable after windows.h.
#include <cstddef>
#include <cstdint>
#include <system_error>
#include <utility>

namespace serial {

// A file, device or event handle. Devices are invalid at -1, events at 0.
using Handle = std::intptr_t;
inline constexpr Handle kInvalidHandle = -1;

struct Dcb {
    std::uint32_t DCBlength = sizeof(Dcb);
    std::uint32_t BaudRate = 0;
    // fBinary bit 0, fParity bit 1, fOutxCtsFlow 2, fOutxDsrFlow 3,
    // fDtrControl bits 4-5, fDsrSensitivity 6, fTXContinueOnXoff 7, fOutX 8,
    // fInX 9, fErrorChar 10, fNull 11, fRtsControl bits 12-13, fAbortOnError 14.
    std::uint32_t Flags = 0;
    std::uint16_t wReserved = 0;
    std::uint16_t XonLim = 0;
    std::uint16_t XoffLim = 0;
    std::uint8_t ByteSize = 0;
    std::uint8_t Parity = 0;
    std::uint8_t StopBits = 0;
    char XonChar = 0;
    char XoffChar = 0;
    char ErrorChar = 0;
    char EofChar = 0;
    char EvtChar = 0;
    std::uint16_t wReserved1 = 0;
};

struct ComStat {
    std::uint32_t Flags = 0;  // fCtsHold .. fTxim bits, unused here
    std::uint32_t cbInQue = 0;
    std::uint32_t cbOutQue = 0;
};

struct CommTimeouts {
    std::uint32_t ReadIntervalTimeout = 0;
    std::uint32_t ReadTotalTimeoutMultiplier = 0;
    std::uint32_t ReadTotalTimeoutConstant = 0;
    std::uint32_t WriteTotalTimeoutMultiplier = 0;
    std::uint32_t WriteTotalTimeoutConstant = 0;
};

struct Overlapped {
    std::uintptr_t Internal = 0;      // status of the operation
    std::uintptr_t InternalHigh = 0;  // bytes transferred
    std::uint32_t Offset = 0;
    std::uint32_t OffsetHigh = 0;
    Handle hEvent = 0;
};

// No security attributes and no template file are ever passed.
Handle CreateFileA(const char* name, std::uint32_t desiredAccess, std::uint32_t shareMode,
                   std::uint32_t creationDisposition, std::uint32_t flagsAndAttributes);
bool CloseHandle(Handle handle);
bool SetupComm(Handle port, std::uint32_t inQueue, std::uint32_t outQueue);
bool SetCommTimeouts(Handle port, const CommTimeouts& timeouts);
bool GetCommState(Handle port, Dcb& dcb);
bool SetCommState(Handle port, const Dcb& dcb);
bool SetCommMask(Handle port, std::uint32_t mask);
bool WaitCommEvent(Handle port, std::uint32_t* eventMask, Overlapped* overlapped);
bool GetCommModemStatus(Handle port, std::uint32_t* modemStatus);
bool ClearCommError(Handle port, std::uint32_t* errors, ComStat* stat);
// PURGE_ flags (SerialConstants.h).
bool PurgeComm(Handle port, std::uint32_t flags);
bool ReadFile(Handle port, void* buffer, std::uint32_t count, std::uint32_t* read, Overlapped* overlapped);
bool WriteFile(Handle port, const void* buffer, std::uint32_t count, std::uint32_t* written, Overlapped* overlapped);
bool GetOverlappedResult(Handle port, Overlapped* overlapped, std::uint32_t* transferred, bool wait);
// The pending operation on `overlapped`, whichever thread started it. False
// when nothing is pending there, and where the system has no CancelIoEx
// (before Windows Vista).
bool CancelIoEx(Handle port, Overlapped* overlapped);
std::uint32_t GetLastError();

// Unnamed events, no security attributes.
Handle CreateEventA(bool manualReset, bool initialState);
bool SetEvent(Handle event);
bool ResetEvent(Handle event);
std::uint32_t WaitForSingleObject(Handle object, std::uint32_t milliseconds);

// Owner of one handle kind: Traits::Empty is its unset value.
template <class Traits>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(Handle h) : h_(h) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : h_(std::exchange(other.h_, Traits::Empty)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(std::exchange(other.h_, Traits::Empty));
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    Handle get() const { return h_; }
    bool valid() const { return h_ != Traits::Empty; }
    void reset(Handle h = Traits::Empty) {
        if (h_ != Traits::Empty) CloseHandle(h_);
        h_ = h;
    }

private:
    Handle h_ = Traits::Empty;
};

struct DeviceTraits {
    static constexpr Handle Empty = kInvalidHandle;
};
struct EventTraits {
    static constexpr Handle Empty = 0;
};
using Device = UniqueHandle<DeviceTraits>;
using Event = UniqueHandle<EventTraits>;

// Unsignalled. Every event of the serial component is needed for it to work
// at all (without one a worker spins or never sees a completion), so one that
// cannot be made is an error, not an empty handle.
inline Event MakeEvent(bool manualReset) {
    Event event(CreateEventA(manualReset, false));
    if (!event.valid())
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "Unable to create an event for the com port");
    return event;
}

// An overlapped record with its own manual-reset event. It stays where it is
// while an operation on it may be pending.
class OverlappedRecord {
public:
    OverlappedRecord() : event_(MakeEvent(true)) { record_.hEvent = event_.get(); }
    OverlappedRecord(const OverlappedRecord&) = delete;
    OverlappedRecord& operator=(const OverlappedRecord&) = delete;

    Overlapped* get() { return &record_; }
    Handle event() const { return event_.get(); }

private:
    Event event_;
    Overlapped record_{};
};

}  // namespace serial
