#include "framework/ShownText.h"

#include <algorithm>

namespace vcl {

void AppendShown(std::string& out, std::string_view text, TextOrigin origin) {
    const std::size_t at = out.size();
    out += text;
    const auto from = out.begin() + static_cast<std::ptrdiff_t>(at);
    if (origin == TextOrigin::Program) {
        std::replace(from, out.end(), '\0', kNulStandIn);
    } else {
        std::replace_if(
            from, out.end(),
            [](char c) {
                const auto byte = static_cast<unsigned char>(c);
                return byte < 0x20 || byte > 0x7E;
            },
            kNulStandIn);
    }
}

std::string ShownText(std::string_view text, TextOrigin origin) {
    std::string shown;
    AppendShown(shown, text, origin);
    return shown;
}

}  // namespace vcl
