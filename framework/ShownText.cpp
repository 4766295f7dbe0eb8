#include "framework/ShownText.h"

#include <algorithm>

namespace vcl {
namespace {

void AppendShown(std::string& out, std::string_view text) {
    const std::size_t at = out.size();
    out += text;
    std::replace(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), '\0', kNulStandIn);
}

}  // namespace

std::string ShownText(std::string_view text) {
    std::string shown;
    AppendShown(shown, text);
    return shown;
}

std::string ShownLines(const std::vector<std::string>& lines, std::size_t first) {
    std::string text;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (i > 0) text += "\r\n";
        AppendShown(text, lines[i]);
    }
    return text;
}

}  // namespace vcl
