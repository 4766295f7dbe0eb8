#pragma once
// The COM ports present on this computer, for the user to pick from: those
// Device Manager lists under "Ports (COM & LPT)", with their devices' names,
// and any other the system's serial device map names (virtual ports, and
// every port under Wine). On Windows the system is asked each time;
// natively the tests set the list (native/ScriptedPorts.h).
//
// Thread contract: main thread only.
#include <string>
#include <vector>

namespace commport {

struct PortPresent {
    std::string name;    // "COM8"
    std::string device;  // "USB-SERIAL CH340"; empty when the system names none
    bool operator==(const PortPresent&) const = default;
};

// COM1 to COM255 only, the ports the component opens; each once, in the
// order of their numbers. Never throws for want of an answer: a question
// the system refuses gives fewer ports.
std::vector<PortPresent> PortsPresent();

// The part of PortsPresent that needs no system: `devices` as the Ports
// class gives them (port name and friendly name, "USB-SERIAL CH340 (COM8)"),
// `mapped` the port names of the device map. A port's device is named by its
// friendly name without the port's, which the list shows beside it already.
std::vector<PortPresent> ListPortsPresent(const std::vector<PortPresent>& devices,
                                          const std::vector<std::string>& mapped);

}  // namespace commport
