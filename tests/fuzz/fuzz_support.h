#pragma once
// What every fuzz target needs: the end of a run at a property that does not
// hold (libFuzzer then keeps the input that broke it), and a folder of its
// own for files.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzzsupport {

[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

// Made at the first call, removed when the process exits. Never destroyed,
// so that it is still there when the removal runs.
inline const std::filesystem::path& ScratchFolder() {
    static const std::filesystem::path* const folder = [] {
        std::string name = (std::filesystem::temp_directory_path() / "bathyra-fuzz-XXXXXX").string();
        if (!mkdtemp(name.data())) Fail("no scratch folder");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchFolder(), ignored);
        });
        return new std::filesystem::path(name);
    }();
    return *folder;
}

}  // namespace fuzzsupport
