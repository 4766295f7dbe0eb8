#include "components/CommPort/OpenFailure.h"

#include "components/CommPort/SerialConstants.h"

namespace serial {
namespace {
constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 3;
}  // namespace

std::string OpenFailureMessage(const std::string& port, std::uint32_t error) {
    std::string reason, advice;
    switch (error) {
    case ERROR_ACCESS_DENIED:
        // Also what a USB adapter's port answers while its old handle is held.
        reason = "the port is in use by another program";
        advice = "\nA port cannot be shared: the usual cause is a chart or navigation program reading it.";
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        reason = "there is no such port on this computer";
        break;
    default:
        reason = "the system could not open it";
        break;
    }
    return "Error opening com port\n" + port + ": " + reason + " (system error " + std::to_string(error) + ")." +
           advice;
}

}  // namespace serial
