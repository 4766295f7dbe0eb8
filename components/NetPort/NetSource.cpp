/*
 * Turns the text a user typed into a NetSource and back again. NetSourceFromText strips the outer
 * blanks, lets KindOf judge the first letters, splits off the host for TCP and hands the digits
 * that remain to PortFromDigits. IsNetText stops after KindOf, so it accepts texts that
 * NetSourceFromText then rejects, such as "udp:0".
 */
#include "components/NetPort/NetSource.h"

namespace netport {

namespace {

std::string_view StripBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

char LowerByte(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::optional<NetSource::Kind> KindOf(std::string_view text) {
    // The size is tested first so that text[3] exists when it is read: "UDP:4001" passes, "ud" and
    // "udpx" do not.
    if (text.size() < 3 || (text.size() > 3 && text[3] != ':')) return std::nullopt;
    std::string word;
    for (const char c : text.substr(0, 3)) word += LowerByte(c);
    if (word == "udp") return NetSource::Kind::Udp;
    if (word == "tcp") return NetSource::Kind::Tcp;
    return std::nullopt;
}

std::optional<std::uint16_t> PortFromDigits(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint32_t port = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        // Past the top it stays past the top, however many digits follow.
        if (port <= 65535) port = port * 10 + std::uint32_t(c - '0');
    }
    // One digit past 65535 gives at most 655359, which fits the 32 bits, so a long number cannot
    // wrap round into the range.
    if (port < 1 || port > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

}  // namespace

std::string NetSource::Name() const {
    if (kind == Kind::Udp) return "udp:" + std::to_string(port);
    return "tcp:" + host + ':' + std::to_string(port);
}

bool IsNetText(std::string_view text) { return KindOf(StripBlanks(text)).has_value(); }

std::optional<NetSource> NetSourceFromText(std::string_view text) {
    text = StripBlanks(text);
    const std::optional<NetSource::Kind> kind = KindOf(text);
    if (!kind) return std::nullopt;
    NetSource source;
    source.kind = *kind;
    // "udp:" is not bare: its empty digits are refused below, while "udp" keeps the default port.
    const bool bare = text.size() == 3;
    std::string_view rest = bare ? std::string_view{} : text.substr(4);
    if (*kind == NetSource::Kind::Tcp) {
        if (bare) return std::nullopt;
        // "tcp:gw:4001" gives the host "gw" and leaves "4001"; without a second colon the whole
        // rest is the host.
        const std::size_t colon = rest.find(':');
        const std::string_view host = rest.substr(0, colon);
        if (host.empty() || host.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
        source.host = std::string(host);
        if (colon == std::string_view::npos) return source;
        rest = rest.substr(colon + 1);
    } else if (bare) {
        return source;
    }
    const std::optional<std::uint16_t> port = PortFromDigits(rest);
    if (!port) return std::nullopt;
    source.port = *port;
    return source;
}

}  // namespace netport
