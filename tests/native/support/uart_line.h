#pragma once
// What a UART at one baud rate reads from a line driven at another: the
// twin of the sounder simulator's uart_read, byte for byte.
#include <cstdint>
#include <string>
#include <string_view>

namespace testsupport {

// `sent` goes out as one burst of 8N1 frames on a line idle (high) before
// and after it; a reader at `readerBaud` hunts for a low line, checks it
// half a bit later, samples the data and stop bits in the middle of its own
// bit times and keeps each byte whatever its stop bit held, as a 16550
// does. Equal rates give `sent` back; others give garbage, line ends too.
std::string UartRead(std::string_view sent, std::uint32_t senderBaud, std::uint32_t readerBaud);

}  // namespace testsupport
