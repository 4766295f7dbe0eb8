#include "framework/ShownText.h"

#include <algorithm>

namespace vcl {

void AppendShown(std::string& out, std::string_view text) {
    const std::size_t at = out.size();
    out += text;
    std::replace(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), '\0', kNulStandIn);
}

std::string ShownText(std::string_view text) {
    std::string shown;
    AppendShown(shown, text);
    return shown;
}

}  // namespace vcl
