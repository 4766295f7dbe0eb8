#pragma once
// The Config page's port and baud rate texts as Start reads them. A text
// that names no port or no offered rate gives a message for the user instead
// of a silent stand-in, which used to open COM1 or run at 110 baud.
#include <string>
#include <string_view>

#include <optional>

#include "components/CommPort/CommPortTypes.h"
#include "components/NetPort/NetSource.h"

namespace porttext {

// A port's number ("8", "08") or name ("COM8", "com 8"), blanks around it
// allowed, from COM1 to COM255; or a network source ("udp:10110",
// "tcp:HOST:PORT"). An item picked from the port list follows the port
// with two blanks and the device's name: "COM8  USB-SERIAL CH340".
struct Port {
    commport::cpTComNumber number = commport::cnCOM1;
    std::optional<netport::NetSource> net;  // a network source instead of a COM port
    std::string problem;                    // empty when the text is good; else the user's message
    bool picked = false;                    // a device's name followed the port
};
Port PortFromText(std::string_view text);
inline constexpr std::string_view kDeviceGap = "  ";

// One of the offered rates exactly, or "Auto" in any letter case, blanks
// around either allowed.
struct Baud {
    commport::cpTBaudRate rate = commport::br4800;
    bool automatic = false;  // "Auto": the hunt finds the rate
    std::string problem;     // empty when the text is good; else the user's message
};
Baud BaudFromText(std::string_view text);

}  // namespace porttext
