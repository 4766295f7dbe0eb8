// The box for a port that will not open names the port that Start tried,
// whichever way the port was typed, so that a wrong number shows.
#include <gtest/gtest.h>

#include "framework/native/NativeUi.h"
#include "tests/native/support/road_fixture.h"

using testsupport::RoadFixture;

namespace {

using OpenFailureTest = RoadFixture;

TEST_F(OpenFailureTest, TheBoxNamesThePortThatWasTried) {
    struct Case {
        const char* typed;
        int line;
        std::uint32_t error;
        const char* reason;
    };
    const Case cases[] = {
        {"COM4", 4, serial::ERROR_FILE_NOT_FOUND, "COM4: there is no such port on this computer (system error 2)."},
        {"9", 9, serial::ERROR_FILE_NOT_FOUND, "COM9: there is no such port on this computer (system error 2)."},
        {" com17 ", 17, serial::ERROR_FILE_NOT_FOUND,
         "COM17: there is no such port on this computer (system error 2)."},
        {"COM8  USB-SERIAL CH340", 8, serial::ERROR_FILE_NOT_FOUND,
         "COM8: there is no such port on this computer (system error 2)."},
        {"6", 6, serial::ERROR_ACCESS_DENIED,
         "COM6: the port is in use by another program (system error 5).\n"
         "A port cannot be shared: the usual cause is a chart or navigation program reading it."},
        {"2", 2, serial::ERROR_NOT_READY, "COM2: the system could not open it (system error 21)."},
    };
    CreateForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        driver.SetOpenError(c.line, c.error);
        vcl::native::ShownMessages().clear();
        Start(c.typed);
        ASSERT_EQ(vcl::native::ShownMessages().size(), 1u);
        EXPECT_EQ(vcl::native::ShownMessages()[0].text, std::string("Error opening com port\n") + c.reason);
        Stop();
        driver.SetOpenError(c.line, 0);
    }
}

}  // namespace
