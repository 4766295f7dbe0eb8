#pragma once
// Text on its way to a window. A window's text ends at its first NUL byte,
// so a NUL from outside (a serial line carries any byte) would cut off what
// follows it; it is shown as a stand-in instead. The models keep the bytes as
// they are.
#include <string>
#include <string_view>

namespace vcl {

// ASCII, so that it reads the same in every ANSI code page; Windows shows
// characters that a code page cannot hold the same way.
inline constexpr char kNulStandIn = '?';

std::string ShownText(std::string_view text);
// Appends `text` as shown.
void AppendShown(std::string& out, std::string_view text);

// Lines `first` to `count` - 1 of a list whose line i is lineAt(i), as a
// multi-line edit takes them: each line after the list's first begins with
// CR LF.
template <class LineAt>
std::string ShownLines(int first, int count, LineAt lineAt) {
    std::string text;
    for (int i = first; i < count; ++i) {
        if (i > 0) text += "\r\n";
        AppendShown(text, lineAt(i));
    }
    return text;
}

}  // namespace vcl
