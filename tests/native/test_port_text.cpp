// The Config page's port and baud rate texts: what each names, and the
// message for one that names nothing.
#include <gtest/gtest.h>

#include <string>

#include "app/PortText.h"

namespace {

using namespace commport;

// A plain port text is a number from 1 to 255, with or without COM before it in either case.
// Blanks may stand around it and after COM, and leading zeros drop out, so "COM0030" is COM30. A
// tab is not a blank here: "8\t" gets the message. "COM  8" has the two blanks of a list item but
// still counts as typed, so `picked` stays false.
TEST(PortTextTest, APortTextGivesItsComPortOrAMessage) {
    const struct {
        const char* text;
        const char* port;  // null: a message
    } cases[] = {
        {"1", "COM1"},      {"6", "COM6"},     {"8", "COM8"},     {"08", "COM8"},       {" 8 ", "COM8"},
        {"COM8", "COM8"},   {"com8", "COM8"},  {"Com 8", "COM8"}, {" cOm12 ", "COM12"}, {"COM0030", "COM30"},
        {"31", "COM31"},    {"255", "COM255"}, {"", nullptr},     {"   ", nullptr},     {"abc", nullptr},
        {"0", nullptr},     {"COM0", nullptr}, {"COM", nullptr},  {"256", nullptr},     {"99999999999999", nullptr},
        {"-1", nullptr},    {"+8", nullptr},   {"1.5", nullptr},  {"8 8", nullptr},     {"COM8:", nullptr},
        {"COMM8", nullptr}, {"8\t", nullptr},  {"LPT1", nullptr}, {"COM  8", "COM8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("port \"") + c.text + '"');
        const porttext::Port port = porttext::PortFromText(c.text);
        if (c.port) {
            // The number is compared through ComPortName, so the table can hold the name a user
            // sees.
            EXPECT_EQ(ComPortName(port.number), c.port);
            EXPECT_EQ(port.problem, "");
            EXPECT_FALSE(port.picked);
        } else {
            // The message quotes the text as it was entered, blanks and tabs included, not a
            // trimmed copy.
            EXPECT_EQ(port.problem, std::string("The port \"") + c.text +
                                        "\" is not a COM port. Enter its number (1 to 255) or its name, "
                                        "such as 8 or COM8.");
        }
    }
}

// An item picked from the port list: the port, two blanks, the device's name.
TEST(PortTextTest, APickedItemGivesItsPortWhateverTheDeviceIsNamed) {
    // Only what stands before the two blanks is read as the port, so a device name with brackets
    // or the word Port in it does no harm. One blank is not enough to part them, and a COM8 inside
    // the device's name is not searched for.
    const struct {
        const char* text;
        const char* port;  // null: a message
    } cases[] = {
        {"COM8  USB-SERIAL CH340", "COM8"},     {" com12  Prolific USB-to-Serial Comm Port (x)  ", "COM12"},
        {"8  USB Serial Device", "COM8"},       {"COM8 USB-SERIAL CH340", nullptr},
        {"COMX  USB-SERIAL CH340", nullptr},    {"COM256  USB-SERIAL CH340", nullptr},
        {"  USB-SERIAL CH340 (COM8)", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("port \"") + c.text + '"');
        const porttext::Port port = porttext::PortFromText(c.text);
        EXPECT_EQ(port.problem.empty(), c.port != nullptr) << port.problem;
        if (c.port) {
            EXPECT_EQ(ComPortName(port.number), c.port);
            EXPECT_TRUE(port.picked);
        }
    }
}

// Baud texts are matched more strictly than ports: "04800" is refused although "08" is a port.
// Only outer blanks and the case of Auto are forgiven.
TEST(PortTextTest, ABaudTextGivesAnOfferedRateOrAutoOrAMessage) {
    const struct {
        const char* text;
        std::uint32_t rate;  // 0: Auto; with `bad`, a message
        bool bad;
    } cases[] = {
        {"4800", 4800, false},   {"9600", 9600, false},     {"19200", 19200, false}, {"38400", 38400, false},
        {"57600", 57600, false}, {"115200", 115200, false}, {" 4800 ", 4800, false}, {"Auto", 0, false},
        {"aUtO", 0, false},      {" AUTO ", 0, false},      {"", 0, true},           {"  ", 0, true},
        {"110", 0, true},        {"14400", 0, true},        {"56000", 0, true},      {"4.800", 0, true},
        {"4,800", 0, true},      {"04800", 0, true},        {"4800.0", 0, true},     {"4800 baud", 0, true},
        {"115200\t", 0, true},   {"Automatic", 0, true},    {"Au to", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("baud \"") + c.text + '"');
        const porttext::Baud baud = porttext::BaudFromText(c.text);
        if (c.bad) {
            EXPECT_EQ(baud.problem, std::string("The baud rate \"") + c.text +
                                        "\" is not one of the rates offered. Enter 4800, 9600, 19200, 38400, "
                                        "57600 or 115200, or Auto to let Bathyra find it.");
        } else {
            EXPECT_EQ(baud.problem, "");
            // Auto is turned into 0 so that one column covers both kinds of answer; `rate` is read
            // only when `automatic` is false.
            EXPECT_EQ(baud.automatic ? 0u : BaudRateValue(baud.rate), c.rate);
        }
    }
}

}  // namespace
