// The seam on Windows: straight to kernel32.
#include "components/CommPort/SerialConstants.h"
#include "components/CommPort/SerialDevice.h"

namespace {
// Taken before windows.h turns these names into macros, compared after.
constexpr std::uint32_t ourValues[] = {
    serial::GENERIC_READ,
    serial::GENERIC_WRITE,
    serial::OPEN_EXISTING,
    serial::FILE_ATTRIBUTE_NORMAL,
    serial::FILE_FLAG_OVERLAPPED,
    serial::EV_RXCHAR,
    serial::EV_TXEMPTY,
    serial::EV_CTS,
    serial::EV_DSR,
    serial::EV_RLSD,
    serial::EV_BREAK,
    serial::EV_ERR,
    serial::EV_RING,
    serial::CE_RXOVER,
    serial::CE_OVERRUN,
    serial::CE_RXPARITY,
    serial::CE_FRAME,
    serial::CE_BREAK,
    serial::ERROR_IO_PENDING,
    serial::ERROR_IO_INCOMPLETE,
    serial::INFINITE,
    serial::WAIT_OBJECT_0,
    serial::WAIT_TIMEOUT,
    serial::ODDPARITY,
    serial::TWOSTOPBITS,
    serial::DTR_CONTROL_ENABLE,
    serial::RTS_CONTROL_ENABLE,
};
}  // namespace

#include <windows.h>

#include <bit>
#include <cstddef>
#include <iterator>

namespace {
// Has to follow windows.h, where these names are macros; by then serial::EV_CTS would no longer
// parse, hence two lists. Entries are matched by position, so a constant added to one list belongs
// at the same place in the other.
constexpr DWORD theirValues[] = {
    GENERIC_READ,
    GENERIC_WRITE,
    OPEN_EXISTING,
    FILE_ATTRIBUTE_NORMAL,
    FILE_FLAG_OVERLAPPED,
    EV_RXCHAR,
    EV_TXEMPTY,
    EV_CTS,
    EV_DSR,
    EV_RLSD,
    EV_BREAK,
    EV_ERR,
    EV_RING,
    CE_RXOVER,
    CE_OVERRUN,
    CE_RXPARITY,
    CE_FRAME,
    CE_BREAK,
    ERROR_IO_PENDING,
    ERROR_IO_INCOMPLETE,
    INFINITE,
    WAIT_OBJECT_0,
    WAIT_TIMEOUT,
    ODDPARITY,
    TWOSTOPBITS,
    DTR_CONTROL_ENABLE,
    RTS_CONTROL_ENABLE,
};
// Runs at compile time only. The size check comes first because the loop bounds itself by our list
// alone: with 27 entries there and 26 here, the last step would read past the end.
constexpr bool SameValues() {
    static_assert(std::size(ourValues) == std::size(theirValues));
    for (std::size_t i = 0; i < std::size(ourValues); ++i)
        if (ourValues[i] != theirValues[i]) return false;
    return true;
}
static_assert(SameValues(), "serial constants differ from windows.h");

// Handles are cast between an integer and a pointer in both directions; equal sizes mean no bits
// are lost.
static_assert(sizeof(serial::Handle) == sizeof(HANDLE));
// bit_cast needs equal sizes, but that alone would let two swapped fields pass, so the offsets are
// compared as well.
static_assert(sizeof(serial::Dcb) == sizeof(DCB));
static_assert(offsetof(serial::Dcb, BaudRate) == offsetof(DCB, BaudRate));
// With BaudRate this pins the flags between them: BaudRate takes bytes 4 to 7 and wReserved starts
// at 12, which leaves bytes 8 to 11 for the flag word.
static_assert(offsetof(serial::Dcb, wReserved) == offsetof(DCB, wReserved));
static_assert(offsetof(serial::Dcb, XonLim) == offsetof(DCB, XonLim));
static_assert(offsetof(serial::Dcb, ByteSize) == offsetof(DCB, ByteSize));
static_assert(offsetof(serial::Dcb, Parity) == offsetof(DCB, Parity));
static_assert(offsetof(serial::Dcb, StopBits) == offsetof(DCB, StopBits));
static_assert(offsetof(serial::Dcb, EvtChar) == offsetof(DCB, EvtChar));
static_assert(offsetof(serial::Dcb, wReserved1) == offsetof(DCB, wReserved1));
static_assert(sizeof(serial::ComStat) == sizeof(COMSTAT));
static_assert(offsetof(serial::ComStat, cbInQue) == offsetof(COMSTAT, cbInQue));
static_assert(offsetof(serial::ComStat, cbOutQue) == offsetof(COMSTAT, cbOutQue));
// Size only: SetCommTimeouts copies this record field by field, so its layout is never relied on.
static_assert(sizeof(serial::CommTimeouts) == sizeof(COMMTIMEOUTS));
// The system works directly on our record through a cast pointer, so the status, the count and the
// event handle must lie exactly where it expects them.
static_assert(sizeof(serial::Overlapped) == sizeof(OVERLAPPED));
static_assert(offsetof(serial::Overlapped, Internal) == offsetof(OVERLAPPED, Internal));
static_assert(offsetof(serial::Overlapped, InternalHigh) == offsetof(OVERLAPPED, InternalHigh));
static_assert(offsetof(serial::Overlapped, hEvent) == offsetof(OVERLAPPED, hEvent));

HANDLE H(serial::Handle h) { return reinterpret_cast<HANDLE>(h); }
serial::Handle Ours(HANDLE h) { return reinterpret_cast<serial::Handle>(h); }
// The kernel keeps this pointer while an operation is pending, so the
// record itself, not a copy, has to be handed over.
LPOVERLAPPED O(serial::Overlapped* o) { return reinterpret_cast<LPOVERLAPPED>(o); }

// DCB's flags are bit fields, which offsetof cannot name: the records are
// copied whole, their layouts checked above.
DCB ToDcb(const serial::Dcb& in) { return std::bit_cast<DCB>(in); }
}  // namespace

namespace serial {

Handle CreateFileA(const char* name, std::uint32_t desiredAccess, std::uint32_t shareMode,
                   std::uint32_t creationDisposition, std::uint32_t flagsAndAttributes) {
    // A failed open gives INVALID_HANDLE_VALUE, not null, and Ours passes it on unchanged.
    return Ours(
        ::CreateFileA(name, desiredAccess, shareMode, nullptr, creationDisposition, flagsAndAttributes, nullptr));
}

bool CloseHandle(Handle handle) { return ::CloseHandle(H(handle)); }

bool SetupComm(Handle port, std::uint32_t inQueue, std::uint32_t outQueue) {
    return ::SetupComm(H(port), inQueue, outQueue);
}

bool SetCommTimeouts(Handle port, const CommTimeouts& timeouts) {
    // Filled by position, so the order here must remain that of COMMTIMEOUTS: three read values,
    // then two write values.
    COMMTIMEOUTS t{timeouts.ReadIntervalTimeout, timeouts.ReadTotalTimeoutMultiplier, timeouts.ReadTotalTimeoutConstant,
                   timeouts.WriteTotalTimeoutMultiplier, timeouts.WriteTotalTimeoutConstant};
    return ::SetCommTimeouts(H(port), &t);
}

bool GetCommState(Handle port, Dcb& dcb) {
    DCB d = ToDcb(dcb);
    // Set here so that the caller's length field does not matter.
    d.DCBlength = sizeof d;
    const bool ok = ::GetCommState(H(port), &d);
    // Copied back only on success; after a failure the caller's settings are as they were.
    if (ok) dcb = std::bit_cast<serial::Dcb>(d);
    return ok;
}

bool SetCommState(Handle port, const Dcb& dcb) {
    // The length field goes out as the caller's record holds it, unlike in GetCommState. A record
    // that GetCommState filled already carries the right one.
    DCB d = ToDcb(dcb);
    return ::SetCommState(H(port), &d);
}

bool SetCommMask(Handle port, std::uint32_t mask) { return ::SetCommMask(H(port), mask); }

// The mask is written by the kernel when a pending wait completes, so it is
// passed through, not copied.
static_assert(sizeof(DWORD) == sizeof(std::uint32_t));
// False need not mean failure: with ERROR_IO_PENDING as the last error the wait is under way, and
// both pointers must stay valid until it ends.
bool WaitCommEvent(Handle port, std::uint32_t* eventMask, Overlapped* overlapped) {
    return ::WaitCommEvent(H(port), reinterpret_cast<LPDWORD>(eventMask), O(overlapped));
}

bool GetCommModemStatus(Handle port, std::uint32_t* modemStatus) {
    // Starts at zero so that a failed call hands back no stray bits.
    DWORD status = 0;
    const bool ok = ::GetCommModemStatus(H(port), &status);
    *modemStatus = status;
    return ok;
}

bool ClearCommError(Handle port, std::uint32_t* errors, ComStat* stat) {
    DWORD e = 0;
    COMSTAT s{};
    const bool ok = ::ClearCommError(H(port), &e, &s);
    *errors = e;
    // The error bits are stored either way, zero if the call set none, but the queue counts only
    // on success: check the result before using them.
    if (ok) *stat = std::bit_cast<serial::ComStat>(s);
    return ok;
}

bool PurgeComm(Handle port, std::uint32_t flags) { return ::PurgeComm(H(port), flags); }

bool ReadFile(Handle port, void* buffer, std::uint32_t count, std::uint32_t* read, Overlapped* overlapped) {
    // A local is enough for the count, which is written only before the call returns. For a
    // pending read it is not the final figure; that comes from GetOverlappedResult. The buffer
    // itself is handed over and must outlive the read.
    DWORD n = 0;
    const bool ok = ::ReadFile(H(port), buffer, count, &n, O(overlapped));
    *read = n;
    return ok;
}

bool WriteFile(Handle port, const void* buffer, std::uint32_t count, std::uint32_t* written, Overlapped* overlapped) {
    // As in ReadFile, the bytes are not copied here, so they must stay unchanged in place until a
    // pending write completes.
    DWORD n = 0;
    const bool ok = ::WriteFile(H(port), buffer, count, &n, O(overlapped));
    *written = n;
    return ok;
}

bool GetOverlappedResult(Handle port, Overlapped* overlapped, std::uint32_t* transferred, bool wait) {
    DWORD n = 0;
    // With wait false, an operation still running returns false with ERROR_IO_INCOMPLETE; with
    // wait true the calling thread blocks until it ends.
    const bool ok = ::GetOverlappedResult(H(port), O(overlapped), &n, wait);
    *transferred = n;
    return ok;
}

bool CancelIoEx(Handle port, Overlapped* overlapped) {
    using CancelIoExFn = BOOL(WINAPI*)(HANDLE, LPOVERLAPPED);
    // Looked up at run time: where the system has none, Close falls back to
    // closing the handle, which ends the worker's wait as well.
    static const auto cancel = reinterpret_cast<CancelIoExFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "CancelIoEx")));
    if (!cancel) {
        // Without this, GetLastError would return whatever an earlier call left, and the caller
        // could take that for the reason.
        SetLastError(ERROR_PROC_NOT_FOUND);
        return false;
    }
    return cancel(H(port), O(overlapped));
}

// The wrappers make no further system call between the kernel's answer and their return, so the
// value still belongs to the call that failed.
std::uint32_t GetLastError() { return ::GetLastError(); }

Handle CreateEventA(bool manualReset, bool initialState) {
    // Unnamed, so each call makes a new event instead of opening an existing one. Failure gives
    // null here, not the INVALID_HANDLE_VALUE of CreateFileA.
    return Ours(::CreateEventA(nullptr, manualReset, initialState, nullptr));
}

bool SetEvent(Handle event) { return ::SetEvent(H(event)); }
bool ResetEvent(Handle event) { return ::ResetEvent(H(event)); }

std::uint32_t WaitForSingleObject(Handle object, std::uint32_t milliseconds) {
    // INFINITE and the WAIT_ results pass untranslated, which holds because the lists above prove
    // both sides' values equal.
    return ::WaitForSingleObject(H(object), milliseconds);
}

}  // namespace serial
