#pragma once
// A window message as the framework hands it to bound window procedures and
// hooks: the handler leaves its answer in Result.
#include <cstdint>

namespace vcl {

struct TMessage {
    unsigned Msg = 0;
    std::uintptr_t WParam = 0;
    std::intptr_t LParam = 0;
    std::intptr_t Result = 0;
};

}  // namespace vcl
