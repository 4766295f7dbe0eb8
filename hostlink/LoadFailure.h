#pragma once
// What a user is told when kelapi.dll cannot be bound: the loader's own first
// line, which reads like a fault of Windows, then what to do about it. The
// library comes with Kelmap; a copy from elsewhere (a download site, the
// system folder) is the wrong fix, so the texts name Kelmap's folder as the
// source and the program's folder as the place.
#include <cstdint>
#include <string>

namespace hostlink {

// Where the program runs from: its folder with the trailing backslash, and
// its file name, as the system reports them.
struct ProgramPlace {
    std::string folder;
    std::string fileName;
};

// No kelapi.dll in the allowed places.
std::string LibraryNotFoundMessage(const ProgramPlace& program);

// The file at `path` exists but the loader refused it (`error` is GetLastError).
std::string LibraryNotLoadedMessage(const std::string& path, std::uint32_t error, const ProgramPlace& program);

// The library at `path` lacks the operation `name`: an older Kelmap's.
std::string EntryPointMissingMessage(const std::string& name, const std::string& path, const ProgramPlace& program);

}  // namespace hostlink
