#include "components/CommPort/CommPortTypes.h"

#include <array>
#include <stdexcept>

namespace commport {

namespace {
template <class Enum, std::size_t N>
std::size_t Index(Enum value, const char* what) {
    const auto i = static_cast<std::size_t>(value);
    if (i >= N) throw std::out_of_range(std::string(what) + " out of range: " + std::to_string(i));
    return i;
}
}  // namespace

std::string ComPortName(cpTComNumber number) {
    return "COM" + std::to_string(Index<cpTComNumber, kMaxComPort>(number, "ComNumber") + 1);
}

std::string ComDeviceName(cpTComNumber number) { return "\\\\.\\" + ComPortName(number); }

std::uint32_t BaudRateValue(cpTBaudRate rate) {
    static constexpr std::array<std::uint32_t, br256000 + 1> values = {
        110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
    return values[Index<cpTBaudRate, values.size()>(rate, "BaudRate")];
}

// The remaining members stand for the device value of their ordinal (NOPARITY
// to SPACEPARITY, ONESTOPBIT to TWOSTOPBITS), data bits from 4 on.
std::uint8_t ParityValue(cpTParity parity) {
    return static_cast<std::uint8_t>(Index<cpTParity, paSpace + 1>(parity, "Parity"));
}

std::uint8_t StopBitsValue(cpTStopBits stopBits) {
    return static_cast<std::uint8_t>(Index<cpTStopBits, sb2_0 + 1>(stopBits, "StopBits"));
}

std::uint8_t DataBitsValue(cpTDataBits dataBits) {
    return static_cast<std::uint8_t>(Index<cpTDataBits, db8 + 1>(dataBits, "DataBits") + 4);
}

}  // namespace commport
