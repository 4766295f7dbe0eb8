#pragma once
// The call logs that the stand-in library and host write for tests. Each line
// is "<microseconds> <text>", written with one append as the call returns, so
// a reader sees each line at once.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace kelstandin {

// Microseconds of the performance counter. It is one clock for every process
// on the machine, so the library's and the host's lines can be interleaved.
std::uint64_t MonotonicMicroseconds();

// 17 significant digits, as %.17g: the text reads back as the very same double.
std::string FormatExact(double value);

// `fileName` in the directory of `module`; nullptr stands for the executable.
std::string PathBesideModule(HMODULE module, const char* fileName);

// Safe to call from several threads and processes at once.
void AppendLogLine(const std::string& path, std::uint64_t microseconds, std::string_view text);

}  // namespace kelstandin
