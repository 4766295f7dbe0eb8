#pragma once
// The native layer's record of what would have called the user: each flash
// started or stopped and each warning sound, with the clock's time.
#include <cstdint>
#include <vector>

namespace vcl::native {

struct AttentionCall {
    enum Kind { FlashOn, FlashOff, Sound } kind;
    std::uint64_t at;  // TickCount
    bool operator==(const AttentionCall&) const = default;
};

// Every call so far, oldest first (main thread only); tests clear it.
std::vector<AttentionCall>& AttentionCalls();

}  // namespace vcl::native
