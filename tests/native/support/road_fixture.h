#pragma once
// The main form on the scripted serial driver: the whole road from the far
// end of COM1 to the recording host link, without windows.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "components/CommPort/native/ScriptedSerialDriver.h"
#include "tests/native/support/commport_fixture.h"
#include "tests/native/support/form_fixture.h"
#include "tests/native/support/watchdog.h"

namespace testsupport {

class RoadFixture : public FormFixture {
protected:
    RoadFixture();
    void SetUp() override;
    void TearDown() override;

    // Types the Config page's fields and presses Start.
    void Start(const std::string& port = "1", const std::string& baud = "4800");
    void Stop();
    // The far end of COM1 sends bytes (waiting for room in the driver's queue).
    void Send(std::string_view bytes);
    // Runs the message loop until the host has received `count` depths.
    bool PumpUntilDepths(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Runs the message loop until COM1 is closed and no close is pending.
    bool PumpUntilClosed(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Lines logged on the Raw Data page.
    std::vector<std::string> Logged() const;
    // The host calls whose name is `name`, or all of them when empty, as "name arg".
    std::vector<std::string> Calls(const std::string& name = "") const;

    serial::scripted::ScriptedSerialDriver& driver;
    Watchdog watchdog{std::chrono::seconds(60)};
};

// Runs `action` once, inside the message dispatch at the end of the n-th
// line that ProcessLine handles outside a nested call (1 for the first).
void AtDispatchOfLine(int n, std::function<void()> action);

}  // namespace testsupport
