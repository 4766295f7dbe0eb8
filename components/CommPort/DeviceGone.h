#pragma once
// Which failures of a device call mean that the device behind an open port
// has gone (a USB adapter pulled, a hub without power, a pseudo-terminal
// hung up), so that the handle is dead and only a new open can bring the
// line back.
//
// - ERROR_ACCESS_DENIED: a serial driver fails requests with
//   STATUS_DELETE_PENDING while a (surprise) removal is in progress, which
//   the system reports as access denied; USB adapters answer so after a pull.
// - ERROR_NOT_READY, ERROR_BROKEN_PIPE: Wine on a hung-up line (every status
//   and queue call, and an overlapped read, respectively).
// - ERROR_BAD_COMMAND, ERROR_GEN_FAILURE, ERROR_DEVICE_NOT_CONNECTED,
//   ERROR_DEVICE_REMOVED: what other adapters' drivers report for a device
//   that no longer answers or is no longer there.
// Not gone: ERROR_OPERATION_ABORTED (our own cancel or close, or the driver
// cancelling on a line error), ERROR_NOT_SUPPORTED (a line without status
// waits), ERROR_INVALID_PARAMETER and the rest: the handle still works.
// Taking a live device for gone costs one reopen; the reverse, a run that
// never recovers.
#include <cstdint>

#include "components/CommPort/SerialConstants.h"

namespace serial {

constexpr bool DeviceGone(std::uint32_t error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_NOT_READY:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_BROKEN_PIPE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
        return true;
    default:
        return false;
    }
}

}  // namespace serial
