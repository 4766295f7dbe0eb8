#pragma once
// The windowless platform layer of the roller: what it would do to the
// owner's window is recorded here instead, in order, for the tests.
#include <optional>
#include <string>
#include <vector>

#include "components/WinRoll/RollerGeometry.h"

namespace winroll::native {

// "hook" (the roller's procedure installed), "region W H" (clipped to the
// strip), "region above W H" (the region that lies wholly above the window),
// "no region", "paint".
std::vector<std::string>& RollerSteps();

// The metrics the layer reports as the system's.
CaptionMetrics& NativeCaptionMetrics();

// The minimise button the layer reports as the system's: none by default.
std::optional<RollerRect>& NativeMinimizeButton();

// True: the next installs of the roller's procedure fail.
bool& NativeHookFails();

}  // namespace winroll::native
