#include "components/CommPort/OpenFailure.h"

#include "components/CommPort/SerialConstants.h"

namespace serial {
namespace {
constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 3;
}  // namespace

std::string OpenFailureMessage(std::uint32_t error) {
    std::string reason;
    switch (error) {
    case ERROR_ACCESS_DENIED:
        // Also what a USB adapter's port answers while its old handle is held.
        reason = "The port is in use by another program";
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        reason = "There is no such port on this computer";
        break;
    default:
        reason = "The system could not open it";
        break;
    }
    return "Error opening com port\n" + reason + " (system error " + std::to_string(error) + ").";
}

}  // namespace serial
