#include "hostlink/win32/KelapiBinding.h"

#include <windows.h>

#include <type_traits>
#include <utility>

#include "framework/win32/ModuleFile.h"
#include "framework/win32/WinHandles.h"
#include "hostlink/LoadFailure.h"
#include "hostlink/kelapi.h"

namespace hostlink {
namespace {

constexpr char kLibraryName[] = "kelapi.dll";

// Freed during static destruction, after Run has destroyed the form and made
// its last host calls.
vcl::win32::LoadedModule kelapiModule;

std::string SystemDirectory() {
    char buffer[MAX_PATH];
    const UINT length = GetSystemDirectoryA(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return std::string(buffer, length) + '\\';
}

bool IsFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The first existing copy in the allowed places, or empty.
std::string FindLibrary() {
    for (const std::string& directory : {vcl::win32::ModuleDirectory(nullptr), SystemDirectory()}) {
        if (directory.empty()) continue;
        std::string path = directory + kLibraryName;
        if (IsFile(path)) return path;
    }
    return {};
}

template <class Fn>
bool Resolve(HMODULE module, const char* name, Fn& slot) {
    static_assert(std::is_pointer_v<Fn> && std::is_function_v<std::remove_pointer_t<Fn>>);
    const FARPROC address = GetProcAddress(module, name);
    if (!address) return false;
    // Through void(*)() because a direct cast from FARPROC trips -Wcast-function-type.
    slot = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(address));
    return true;
}

// The name of the first operation the module lacks, or nullptr.
const char* ResolveAll(HMODULE module, KelApi& api) {
    if (!Resolve(module, "kelAPIsetTimeout", api.kelAPIsetTimeout)) return "kelAPIsetTimeout";
    if (!Resolve(module, "kelFindKel", api.kelFindKel)) return "kelFindKel";
    if (!Resolve(module, "kelGetApiVersion", api.kelGetApiVersion)) return "kelGetApiVersion";
    if (!Resolve(module, "kelGetKelVersion", api.kelGetKelVersion)) return "kelGetKelVersion";
    if (!Resolve(module, "kelDepthOn", api.kelDepthOn)) return "kelDepthOn";
    if (!Resolve(module, "kelDepthOff", api.kelDepthOff)) return "kelDepthOff";
    if (!Resolve(module, "kelSetDepth", api.kelSetDepth)) return "kelSetDepth";
    return nullptr;
}

}  // namespace

std::optional<std::string> BindKelApi() {
    // Takes the current directory out of the search for kelapi.dll's own dependencies.
    SetDllDirectoryA("");

    const std::string self = vcl::win32::ModuleFileName(nullptr);
    const auto slash = self.find_last_of('\\');
    const ProgramPlace program{self.substr(0, slash + 1), self.substr(slash + 1)};

    const std::string path = FindLibrary();
    if (path.empty()) return LibraryNotFoundMessage(program);

    // The altered search path makes the library's dependencies resolve from its own directory.
    vcl::win32::LoadedModule library(LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!library.Get()) return LibraryNotLoadedMessage(path, GetLastError(), program);

    KelApi api;
    if (const char* missing = ResolveAll(library.Get(), api)) return EntryPointMissingMessage(missing, path, program);
    kelapiModule = std::move(library);
    Kel = api;
    return std::nullopt;
}

}  // namespace hostlink
