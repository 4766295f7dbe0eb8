// The Config page's port list: the ports present with their devices, listed
// at creation, when the list opens and at a device's arrival or departure,
// never touching the text; a picked port is stored by its number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/CommPort/native/ScriptedPorts.h"
#include "tests/native/support/form_fixture.h"

using testsupport::FormFixture;

namespace {

using PortListTest = FormFixture;
using Items = std::vector<std::string>;

TEST_F(PortListTest, ThePortsPresentAreListedWithTheirDevices) {
    commport::scripted::SetPortsPresent({{"COM1", ""}, {"COM8", "USB-SERIAL CH340"}});
    auto& f = CreateForm();
    EXPECT_EQ(f.cPort->Items(), (Items{"COM1", "COM8  USB-SERIAL CH340"}));
    EXPECT_EQ(f.cPort->Text(), "1");

    commport::scripted::SetPortsPresent({{"COM1", ""}});
    f.cPort->DropDown();
    EXPECT_EQ(f.cPort->Items(), Items{"COM1"}) << "opening the list lists the ports again";
}

TEST_F(PortListTest, ADeviceNoticeListsThePortsAgainAndLeavesTheTextAlone) {
    auto& f = CreateForm();
    f.cPort->TextFromUser("COM1");
    const struct {
        std::uintptr_t event;
        bool lists;
    } notices[] = {
        {0x8000, true},   // DBT_DEVICEARRIVAL
        {0x8004, true},   // DBT_DEVICEREMOVECOMPLETE
        {0x0007, true},   // DBT_DEVNODES_CHANGED
        {0x8001, false},  // DBT_DEVICEQUERYREMOVE
        {0x8003, false},  // DBT_DEVICEREMOVEPENDING
        {0x0018, false},  // DBT_CONFIGCHANGED
    };
    int number = 1;
    for (const auto& notice : notices) {
        SCOPED_TRACE(notice.event);
        const std::string port = "COM" + std::to_string(++number);
        commport::scripted::SetPortsPresent({{port, "USB Serial Device"}});
        const Items before = f.cPort->Items();
        f.DeviceChange(notice.event);
        EXPECT_EQ(f.cPort->Items(), notice.lists ? Items{port + "  USB Serial Device"} : before);
        EXPECT_EQ(f.cPort->Text(), "COM1");
    }
}

TEST_F(PortListTest, APickedPortIsStoredByItsNumberATypedTextAsTyped) {
    commport::scripted::SetPortsPresent({{"COM8", "USB-SERIAL CH340"}});
    const struct {
        const char* shown;
        const char* stored;
    } cases[] = {
        {"COM8  USB-SERIAL CH340", "8"},
        {"COM8", "COM8"},
        {"com 8", "com 8"},
        {"abc", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        auto& f = CreateForm();
        f.cPort->TextFromUser(c.shown);
        DestroyForm();
        EXPECT_NE(ReadSettings().find(std::string("Com Port=") + c.stored + "\r\n"), std::string::npos)
            << ReadSettings();
        EXPECT_EQ(CreateForm().cPort->Text(), c.stored) << "shown again at the next start";
        DestroyForm();
    }
}

}  // namespace
