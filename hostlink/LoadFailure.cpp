#include "hostlink/LoadFailure.h"

namespace hostlink {
namespace {

constexpr char kLibraryName[] = "kelapi.dll";
constexpr char kOldestHost[] = "Kelmap 3.95.3";

// The folder as a user sees it in Explorer's address bar: no trailing
// backslash, except for a drive's root.
std::string Shown(const std::string& folder) {
    if (folder.size() > 1 && folder.back() == '\\' && folder[folder.size() - 2] != ':')
        return folder.substr(0, folder.size() - 1);
    return folder;
}

// The folder on a line of its own: a message box breaks long lines at any
// backslash.
std::string CopyAdvice(const char* from, const ProgramPlace& program) {
    return std::string("Copy ") + kLibraryName + " from " + from + " into the folder that " + program.fileName +
           " is in:\n\n" + Shown(program.folder) + "\n\nThen start " + program.fileName + " again.";
}

}  // namespace

std::string LibraryNotFoundMessage(const ProgramPlace& program) {
    return std::string("The program can't start because ") + kLibraryName + " was not found.\n\n" +
           CopyAdvice("Kelmap's installation folder", program);
}

std::string LibraryNotLoadedMessage(const std::string& path, std::uint32_t error, const ProgramPlace& program) {
    return "The program can't start because " + path + " could not be loaded (error " + std::to_string(error) +
           ").\n\nThe program needs the " + kLibraryName + " of " + kOldestHost + " or later. " +
           CopyAdvice("the installation folder of that Kelmap", program);
}

std::string EntryPointMissingMessage(const std::string& name, const std::string& path, const ProgramPlace& program) {
    return "The procedure entry point " + name + " could not be located in the dynamic link library " + path +
           ".\n\nThis " + kLibraryName + " is older than the program needs: " + kOldestHost + " or later is needed. " +
           CopyAdvice("the installation folder of that Kelmap", program);
}

}  // namespace hostlink
