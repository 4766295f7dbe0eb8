// The UART model that the road tests send at a wrong rate, against frames
// worked by hand and against the sounder simulator's model, which must give
// the same bytes.
#include "tests/native/support/uart_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

using testsupport::UartRead;

namespace {

std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (char c : bytes) {
        hex += digits[std::uint8_t(c) >> 4];
        hex += digits[std::uint8_t(c) & 15];
    }
    return hex;
}

struct Case {
    std::string sent;
    std::uint32_t sender;
    std::uint32_t reader;
    std::string expectedHex;
};

void ExpectReads(std::span<const Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.sent) + " at " + std::to_string(c.sender) + " read at " + std::to_string(c.reader));
        EXPECT_EQ(Hex(UartRead(c.sent, c.sender, c.reader)), c.expectedHex);
    }
}

TEST(UartLine, FramesWorkedByHand) {
    // Frames are start 0, data LSB first, stop 1, then the idle line's 1s.
    // 9600 read at 4800: a reader bit is two sender bits; samples fall 1, 3, 5, ... sender bits after a start.
    //   0x55: 0 1010 1010 1 has falling edges at 0, 2, 4, 6 and 8; each start check (1, 3, ... 9) finds a 1.
    //   0x00: 0 0000 0000 1 then idle: samples 3..17 read 0 0 0 1 1 1 1 1, LSB first 0xF8.
    //   0x00 0x00: the second start bit and zeros fill samples 11..17: 0 0 0 1 0 0 0 0, 0x08 for both bytes.
    // '$' (0x24) at 4800 read at 9600: half a sender bit each, sampled at sender bit 0.25, 0.75, ...:
    //   0 0010 0100 1: data at 0.75..4.25 read 0 0 0 0 0 1 1 0 = 0x60; the stop sample at 4.75 is low,
    //   so a start at once; check 5.0, data at 5.5..9.0 read 0 1 1 0 0 0 0 1 = 0x86, stop 9.5 high.
    const Case cases[] = {
        {"\x55", 9600, 4800, ""},
        {std::string(1, '\0'), 9600, 4800, "f8"},
        {std::string(2, '\0'), 9600, 4800, "08"},
        {"$", 4800, 9600, "6086"},
    };
    ExpectReads(cases);
}

TEST(UartLine, SameRateReadsEveryByte) {
    std::string every;
    for (int b = 0; b < 256; ++b) every += char(b);
    for (std::uint32_t baud : {4800u, 9600u, 19200u, 38400u, 57600u, 115200u}) {
        SCOPED_TRACE(baud);
        EXPECT_EQ(UartRead(every, baud, baud), every);
    }
}

// The expected bytes are the simulator's: python3 -c "import sounder;
// print(sounder.uart_read(sent, sender, reader).hex())" in tools/sounder.
TEST(UartLine, SentencesReadAsTheSimulatorReadsThem) {
    const Case cases[] = {
        {"$SDDBT,11.0,f,3.3,M,1.8,F*3F\r\n", 38400, 4800, "01290af1"},
        {"$SDDPT,10.6,0.0*60\r\n", 9600, 4800, "d9adee592a2b2a0a4bcc"},
        {"$SDDPT,10.6,0.0*60\r\n", 57600, 38400, "ea42086242b1502aadd6bdb60a"},
        {"$IIDBT,035.53,f,010.83,M,005.85,F*23\r\n", 38400, 57600,
         "1824b12309d806c3499c048ec724c7be24c7c70423c7c3237012c7c0c4237872c7b824244e02c7c024c7be048fdb04238723237172c7"
         "398c03"},
        {"$SDDPT,10.6,0.0*60\r\n", 4800, 38400,
         "0000f000e000e08000e080800000f00000f0800000f00000f08000000000fe80800000f08080800000f08000e0800000f000e00000"
         "0000fe00e000e08000e000e08000e00000f08000e000000000fe00e000e08000e000000000fe00e000e0808000e000e08000e00000"
         "0000fe00e08080000000fc00e080000000fc"},
    };
    ExpectReads(cases);
}

}  // namespace
