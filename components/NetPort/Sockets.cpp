/*
 * Writes an IPv4 address and port as text; the emptiness test puts a dot before every octet but
 * the first.
 */
#include "components/NetPort/Sockets.h"

namespace netport::sockets {

std::string AddressText(const Address& address) {
    std::string text;
    for (const std::uint8_t octet : address.ip) {
        if (!text.empty()) text += '.';
        text += std::to_string(octet);
    }
    return text + ':' + std::to_string(address.port);
}

}  // namespace netport::sockets
