#pragma once
// The native build's clock: it moves only when a test moves it, and the
// timers that come due meanwhile tick, in order, on the calling (main) thread.
#include <chrono>

namespace vcl::native {

void AdvanceTime(std::chrono::milliseconds duration);

}  // namespace vcl::native
