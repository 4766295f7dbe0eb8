#pragma once
// The native build's ports present, as the tests set them.
#include <vector>

#include "components/CommPort/PortsPresent.h"

namespace commport::scripted {

// What PortsPresent gives from now on, as given (empty at first).
void SetPortsPresent(std::vector<PortPresent> ports);

}  // namespace commport::scripted
