// The ports present as the system gives them: Device Manager's Ports class
// with friendly names, then the serial device map; COM ports only, each once,
// in the order of their numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/CommPort/PortsPresent.h"

namespace {

using commport::ListPortsPresent;
using commport::PortPresent;

// The bracketed port goes only when it ends the name, has a blank before it and is a COM port, in
// either case. Thus "Gateway (COM8) v2" and "Gateway(COM8)" stay whole, and so does "(LPT1)".
// Blanks left around the name are trimmed.
TEST(PortsPresentTest, EachDeviceIsNamedWithoutThePortItIsShownBeside) {
    const struct {
        const char* friendly;
        const char* device;
    } cases[] = {
        {"USB-SERIAL CH340 (COM8)", "USB-SERIAL CH340"},
        {"Prolific USB-to-Serial Comm Port (COM12)", "Prolific USB-to-Serial Comm Port"},
        {"Communications Port (com8)", "Communications Port"},
        // A name of a port the device no longer has goes too.
        {"Standard Serial over Bluetooth link (COM5)", "Standard Serial over Bluetooth link"},
        {" Silicon Labs CP210x USB to UART Bridge  (COM8) ", "Silicon Labs CP210x USB to UART Bridge"},
        {"USB Serial Device", "USB Serial Device"},
        {"Printer Port (LPT1)", "Printer Port (LPT1)"},
        {"Gateway (COM8) v2", "Gateway (COM8) v2"},
        {"Gateway(COM8)", "Gateway(COM8)"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.friendly);
        // The port shown is the one given with the device: a name ending in "(COM5)" is still
        // listed under COM8.
        EXPECT_EQ(ListPortsPresent({{"COM8", c.friendly}}, {}), (std::vector<PortPresent>{{"COM8", c.device}}));
    }
}

TEST(PortsPresentTest, DevicesAndTheDeviceMapMakeOneListOfComPortsByNumber) {
    // COM3 comes first without a name and takes the one from the later "com3"; COM2 has two names
    // and keeps the first.
    const std::vector<PortPresent> devices = {
        {"COM10", "USB Serial Device (COM10)"},
        {"LPT1", "Printer Port (LPT1)"},
        {"COM3", ""},
        {"com3", "Intel(R) Active Management Technology - SOL (COM3)"},
        {"COM2", "Communications Port (COM2)"},
        {"COM2", "Second driver (COM2)"},
        {"CNCA0", "com0com - serial port emulator (CNCA0)"},
    };
    // The map adds only ports the devices did not give, with an empty name: COM9 and COM255. COM2
    // and COM10 keep their device names. Numbers outside 1 to 255, inner blanks and trailing
    // letters are left out, and so is "COM07", though a typed port may have leading zeros.
    const std::vector<std::string> mapped = {"COM2",  "COM9",  "COM255", "COM256", "COM0", "COM",
                                             "COM 7", "COM1x", "CNCA0",  "COM10",  "COM07"};
    EXPECT_EQ(ListPortsPresent(devices, mapped), (std::vector<PortPresent>{
                                                     {"COM2", "Communications Port"},
                                                     {"COM3", "Intel(R) Active Management Technology - SOL"},
                                                     {"COM9", ""},
                                                     {"COM10", "USB Serial Device"},
                                                     {"COM255", ""},
                                                 }));
    EXPECT_EQ(ListPortsPresent({}, {}), std::vector<PortPresent>{});
}

}  // namespace
