#pragma once
// Enumerations and event types of the serial port component, with the device
// value of each enumeration member.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "framework/Classes.h"

namespace commport {

// Windows numbers COM ports from 1 to 255, and USB adapters often get high
// numbers. The type's fixed underlying type holds every port; only the first
// thirty are named, with cnCOM255 as the top.
enum cpTComNumber : std::uint8_t {
    cnCOM1,
    cnCOM2,
    cnCOM3,
    cnCOM4,
    cnCOM5,
    cnCOM6,
    cnCOM7,
    cnCOM8,
    cnCOM9,
    cnCOM10,
    cnCOM11,
    cnCOM12,
    cnCOM13,
    cnCOM14,
    cnCOM15,
    cnCOM16,
    cnCOM17,
    cnCOM18,
    cnCOM19,
    cnCOM20,
    cnCOM21,
    cnCOM22,
    cnCOM23,
    cnCOM24,
    cnCOM25,
    cnCOM26,
    cnCOM27,
    cnCOM28,
    cnCOM29,
    cnCOM30,
    cnCOM255 = 254,
};
inline constexpr int kMaxComPort = cnCOM255 + 1;  // COMn is cpTComNumber(n - 1)

enum cpTBaudRate : std::uint8_t {
    br110,
    br300,
    br600,
    br1200,
    br2400,
    br4800,
    br9600,
    br14400,
    br19200,
    br38400,
    br56000,
    br57600,
    br115200,
    br128000,
    br256000,
};

enum cpTParity : std::uint8_t { paNone, paOdd, paEven, paMark, paSpace };
enum cpTStopBits : std::uint8_t { sb1_0, sb1_5, sb2_0 };
enum cpTDataBits : std::uint8_t { db4, db5, db6, db7, db8 };

using cpTCommDataAvailEvent = std::function<void(vcl::TObject* Sender, std::int32_t Count)>;
using cpTCommErrorEvent = std::function<void(vcl::TObject* Sender, std::int32_t Errors)>;

// Device values; a value outside its enumeration throws std::out_of_range.
std::string ComPortName(cpTComNumber number);      // "COM1" for cnCOM1, as users know it
std::string ComDeviceName(cpTComNumber number);    // "\\.\COM1" for cnCOM1, the form COM10 and above need
std::uint32_t BaudRateValue(cpTBaudRate rate);     // the DCB's BaudRate
std::uint8_t ParityValue(cpTParity parity);        // the DCB's Parity
std::uint8_t StopBitsValue(cpTStopBits stopBits);  // the DCB's StopBits
std::uint8_t DataBitsValue(cpTDataBits dataBits);  // the DCB's ByteSize

// An event property of the component. Assigned and called on the main
// thread; a worker only asks whether a handler is assigned, which is why
// that answer is kept apart, atomically.
template <class Handler>
class TCommEventProperty {
public:
    TCommEventProperty& operator=(Handler handler) {
        handler_ = std::move(handler);
        assigned_.store(static_cast<bool>(handler_));
        return *this;
    }
    explicit operator bool() const { return assigned_.load(); }
    const Handler& Get() const { return handler_; }

private:
    Handler handler_;
    std::atomic<bool> assigned_{false};
};

}  // namespace commport
