#pragma once
// Text on its way to a window. A window's text ends at its first NUL byte,
// so a NUL from outside (a serial line carries any byte) would cut off what
// follows it; it is shown as a stand-in instead. The models keep the bytes as
// they are.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// ASCII, so that it reads the same in every ANSI code page; Windows shows
// characters that a code page cannot hold the same way.
inline constexpr char kNulStandIn = '?';

std::string ShownText(std::string_view text);

// Lines from `first` on, as a multi-line edit takes them: each line after the
// list's first begins with CR LF.
std::string ShownLines(const std::vector<std::string>& lines, std::size_t first);

}  // namespace vcl
