/*
 * Reads the port and baud rate texts into values, or into a message that quotes the text as typed.
 * Both readers fill in COM1 or 4800 baud even on failure, so a caller must look at the problem
 * before using them. A network source is tried first, and its result leaves the number at COM1.
 */
#include "app/PortText.h"

#include "app/BaudHunt.h"
#include "app/textutil.h"

namespace porttext {

namespace {

using namespace commport;

// The rates a sounder or a gateway is set to; the hunt tries the same ones.
constexpr cpTBaudRate kOffered[] = {br4800, br9600, br19200, br38400, br57600, br115200};

std::string PortProblem(std::string_view text) {
    return "The port \"" + std::string(text) + "\" is not a COM port. Enter its number (1 to " +
           std::to_string(kMaxComPort) + ") or its name, such as 8 or COM8.";
}

std::string BaudProblem(std::string_view text) {
    std::string rates;
    for (const cpTBaudRate rate : kOffered) {
        // The last rate is joined by "or", the others by commas: "4800, 9600, 19200, 38400, 57600
        // or 115200".
        if (!rates.empty()) rates += rate == kOffered[std::size(kOffered) - 1] ? " or " : ", ";
        rates += std::to_string(BaudRateValue(rate));
    }
    return "The baud rate \"" + std::string(text) + "\" is not one of the rates offered. Enter " + rates +
           ", or Auto to let Bathyra find it.";
}

std::string NetTextProblem(std::string_view text) {
    return "The network source \"" + std::string(text) +
           "\" names no port. Enter udp:PORT to listen for datagrams, or tcp:HOST:PORT to connect to a stream "
           "(udp and tcp:HOST alone mean port 10110).";
}

bool StartsWithCom(std::string_view text) {
    return text.size() >= 3 && textutil::UpperByte(text[0]) == 'C' && textutil::UpperByte(text[1]) == 'O' &&
           textutil::UpperByte(text[2]) == 'M';
}

}  // namespace

Port PortFromText(std::string_view text) {
    if (netport::IsNetText(text)) {
        if (auto source = netport::NetSourceFromText(text)) return {cnCOM1, std::move(source), {}};
        return {cnCOM1, std::nullopt, NetTextProblem(text)};
    }
    std::string_view digits = textutil::StripBoth(text);
    if (StartsWithCom(digits)) digits = textutil::StripLeading(digits.substr(3));
    // Blanks in front are stripped by now, or they would pass for the gap. "COM8  USB-SERIAL
    // CH340" has become "8  USB-SERIAL CH340", and the cut leaves "8".
    const std::size_t gap = digits.find(kDeviceGap);
    if (gap != std::string_view::npos) digits = digits.substr(0, gap);
    int number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return {cnCOM1, std::nullopt, PortProblem(text)};
        // Past the top it stays past the top, however many digits follow.
        if (number <= kMaxComPort) number = number * 10 + (c - '0');
    }
    // A text without digits, such as "COM", leaves 0 and fails here too.
    if (number < 1 || number > kMaxComPort) return {cnCOM1, std::nullopt, PortProblem(text)};
    // The enum value is one below the port's number: COM8 gives 7.
    return {static_cast<cpTComNumber>(number - 1), std::nullopt, {}, gap != std::string_view::npos};
}

Baud BaudFromText(std::string_view text) {
    const std::string_view stripped = textutil::StripBoth(text);
    if (baudhunt::IsAuto(stripped)) return {br4800, true, {}};
    // Compared as text, so "09600" is refused, although a port may be given as "08".
    for (const cpTBaudRate rate : kOffered)
        if (stripped == std::to_string(BaudRateValue(rate))) return {rate, false, {}};
    return {br4800, false, BaudProblem(text)};
}

}  // namespace porttext
