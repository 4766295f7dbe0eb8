#include "tests/native/support/uart_line.h"

#include <optional>

namespace testsupport {

namespace {

// The sender's side: 8N1 frames back to back, idle high around them, bit
// `index` lasting `bitTime` units from index * bitTime on.
class Frames {
public:
    Frames(std::string_view sent, std::uint64_t bitTime) : sent_(sent), bitTime_(bitTime), bits_(10 * sent.size()) {}

    int Level(std::uint64_t at) const {
        const std::uint64_t index = at / bitTime_;
        return index < bits_ ? Bit(index) : 1;
    }

    // The first time from `at` on when the line is low; none once it stays idle.
    std::optional<std::uint64_t> NextLow(std::uint64_t at) const {
        if (Level(at) == 0) return at;
        for (std::uint64_t index = at / bitTime_ + 1; index < bits_; ++index)
            if (Bit(index) == 0) return index * bitTime_;
        return std::nullopt;
    }

private:
    int Bit(std::uint64_t index) const {
        const std::uint64_t place = index % 10;
        if (place == 0) return 0;
        if (place == 9) return 1;
        return std::uint8_t(sent_[index / 10]) >> (place - 1) & 1;
    }

    std::string_view sent_;
    std::uint64_t bitTime_;
    std::uint64_t bits_;
};

}  // namespace

std::string UartRead(std::string_view sent, std::uint32_t senderBaud, std::uint32_t readerBaud) {
    // Units of 1/(2 senderBaud readerBaud) s put every edge and every sample
    // on a whole unit, so the result is exact and the same as the simulator's.
    const Frames line(sent, 2 * std::uint64_t(readerBaud));
    const std::uint64_t readerBit = 2 * std::uint64_t(senderBaud);
    std::string received;
    std::uint64_t at = 0;
    while (const auto start = line.NextLow(at)) {
        const std::uint64_t middle = *start + readerBit / 2;
        if (line.Level(middle)) {  // a glitch: hunt on from here
            at = middle;
            continue;
        }
        unsigned byte = 0;
        for (unsigned k = 1; k <= 8; ++k) byte |= unsigned(line.Level(middle + k * readerBit)) << (k - 1);
        received += char(byte);
        at = middle + 9 * readerBit;
    }
    return received;
}

}  // namespace testsupport
