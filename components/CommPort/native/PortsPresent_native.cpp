#include "components/CommPort/PortsPresent.h"
#include "components/CommPort/native/ScriptedPorts.h"

#include <utility>

namespace commport {

namespace {
std::vector<PortPresent>& Scripted() {
    static std::vector<PortPresent> ports;
    return ports;
}
}  // namespace

void scripted::SetPortsPresent(std::vector<PortPresent> ports) { Scripted() = std::move(ports); }

std::vector<PortPresent> PortsPresent() { return Scripted(); }

}  // namespace commport
