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

// Where a control's text comes from. The program's own text (captions,
// labels, what the user typed) keeps every byte but NUL. Received text
// (a serial line's bytes) shows each byte as one character that reads alike
// on every system: printable ASCII as it is, any other byte as the stand-in.
// Through the ANSI code page a byte above 127 would be half of a character
// on a double-byte system, and a few of them (0x88 and 0x98 as the spacing
// accents of Windows-1252) crash Wine's text shaping when a run opens with one.
enum class TextOrigin { Program, Received };

std::string ShownText(std::string_view text, TextOrigin origin = TextOrigin::Program);
// Appends `text` as shown.
void AppendShown(std::string& out, std::string_view text, TextOrigin origin = TextOrigin::Program);

// Lines `first` to `count` - 1 of a list whose line i is lineAt(i), as a
// multi-line edit takes them: each line after the list's first begins with
// CR LF.
template <class LineAt>
std::string ShownLines(int first, int count, LineAt lineAt, TextOrigin origin = TextOrigin::Program) {
    std::string text;
    for (int i = first; i < count; ++i) {
        if (i > 0) text += "\r\n";
        AppendShown(text, lineAt(i), origin);
    }
    return text;
}

}  // namespace vcl
