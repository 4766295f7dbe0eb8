#pragma once
// The windowless platform layer of the roller: what it would do to the
// owner's window is recorded here instead, in order, for the tests.
#include <string>
#include <vector>

#include "components/WinRoll/RollerGeometry.h"

namespace winroll::native {

// "region W H" (clipped to the strip), "region above W H" (the region that
// lies wholly above the window), "no region", "paint".
std::vector<std::string>& RollerSteps();

// The metrics the layer reports as the system's.
CaptionMetrics& NativeCaptionMetrics();

}  // namespace winroll::native
