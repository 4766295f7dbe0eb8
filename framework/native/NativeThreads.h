#pragma once
// The native platform layer's threads: tests make thread creation fail here,
// as an OS out of threads or memory would.

namespace vcl::native {

// The next `times` thread starts fail (0 stops failing), after letting the
// next `after` starts succeed.
void FailThreadStarts(int times, int after = 0);

}  // namespace vcl::native
