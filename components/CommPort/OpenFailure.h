#pragma once
// What a user is told when a port will not open: the fixed first line, then
// the system's reason, so that a port another program holds can be told from
// one that does not exist.
#include <cstdint>
#include <string>

namespace serial {

// `error` is GetLastError after the failed CreateFileA.
std::string OpenFailureMessage(std::uint32_t error);

}  // namespace serial
