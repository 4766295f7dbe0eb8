#include "components/CommPort/PortsPresent.h"

#include <map>
#include <string_view>

#include "components/CommPort/CommPortTypes.h"

namespace commport {

namespace {

std::string_view StripBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// 8 for "COM8" in any letter case; 0 for any name the component cannot open
// (LPT1, a driver's own name, COM256) and for a name Windows does not give.
int PortNumber(std::string_view name) {
    if (name.size() < 4 || name.size() > 6 || name[3] == '0') return 0;
    int number = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (i < 3) {
            if (c != "COM"[i] && c != "com"[i]) return 0;
        } else if (c >= '0' && c <= '9') {
            number = number * 10 + (c - '0');
        } else {
            return 0;
        }
    }
    return number <= kMaxComPort ? number : 0;
}

std::string DeviceName(std::string_view friendly) {
    friendly = StripBlanks(friendly);
    const auto open = friendly.rfind(" (");
    if (open != std::string_view::npos && friendly.ends_with(')') &&
        PortNumber(friendly.substr(open + 2, friendly.size() - open - 3)) != 0)
        friendly = StripBlanks(friendly.substr(0, open));
    return std::string(friendly);
}

}  // namespace

std::vector<PortPresent> ListPortsPresent(const std::vector<PortPresent>& devices,
                                          const std::vector<std::string>& mapped) {
    std::map<int, std::string> deviceOf;  // by port number
    for (const PortPresent& port : devices)
        if (const int number = PortNumber(port.name)) {
            std::string& device = deviceOf[number];
            if (device.empty()) device = DeviceName(port.device);
        }
    for (const std::string& name : mapped)
        if (const int number = PortNumber(name)) deviceOf.try_emplace(number);
    std::vector<PortPresent> ports;
    ports.reserve(deviceOf.size());
    for (auto& [number, device] : deviceOf)
        ports.push_back({ComPortName(static_cast<cpTComNumber>(number - 1)), std::move(device)});
    return ports;
}

}  // namespace commport
