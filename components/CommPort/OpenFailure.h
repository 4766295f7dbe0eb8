#pragma once
// What a user is told when a port will not open: the fixed first line, then
// the port that was tried and the system's reason, so that a port another
// program holds can be told from one that does not exist, and a port number
// typed wrongly shows.
#include <cstdint>
#include <string>

namespace serial {

// `port` is the port's name as Device Manager shows it ("COM1"); `error` is
// GetLastError after the failed CreateFileA.
std::string OpenFailureMessage(const std::string& port, std::uint32_t error);

}  // namespace serial
