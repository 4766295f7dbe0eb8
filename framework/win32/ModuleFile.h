#pragma once
// Where a module's file lies: the executable's for a null module.
#include <windows.h>

#include <string>

namespace vcl::win32 {

// The full path, however long; empty when the system cannot tell.
inline std::string ModuleFileName(HMODULE module) {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetModuleFileNameA(module, path.data(), static_cast<DWORD>(path.size()));
        // A full buffer means the path was cut: try again with twice the room.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The directory with its trailing separator, or empty.
inline std::string ModuleDirectory(HMODULE module) {
    const std::string path = ModuleFileName(module);
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace vcl::win32
