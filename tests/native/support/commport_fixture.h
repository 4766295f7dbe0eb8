#pragma once
// Shared by the serial component's tests: a component on the scripted
// driver, and waits that keep the main thread taking synchronised calls.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "components/CommPort/CommPort.h"
#include "components/CommPort/SerialConstants.h"
#include "components/CommPort/native/ScriptedSerialDriver.h"
#include "tests/native/support/pump.h"

using namespace std::chrono_literals;
// The component's own tests name its types unqualified.
using namespace commport;

// The transmit side has no public way in; the tests queue bytes here. On
// the receive side they put bytes straight into an open port's buffer, as
// the read worker would, to call a data-available handler themselves.
namespace commport {
struct CommPortTestAccess {
    static void QueueForTransmit(TCustomCommPort& port, std::string_view bytes);
    static std::uint32_t TransmitCount(TCustomCommPort& port);
    static void QueueReceived(TCustomCommPort& port, std::string_view bytes);
    static std::uint32_t ReceiveCount(TCustomCommPort& port);
    // The same, under the receive lock: a read pass in flight, which has
    // emptied the driver's queue but not yet added to the count, is waited for.
    static std::uint32_t ReceiveCountAfterReadPass(TCustomCommPort& port);
};
}  // namespace commport

class CommPortTest : public ::testing::Test {
protected:
    CommPortTest();
    ~CommPortTest() override;

    serial::scripted::ScriptedSerialDriver& driver;
    std::unique_ptr<TCommPort> port;

    // Default port COM1 = line 1.
    serial::scripted::LineState Line(int n = 1) { return driver.State(n); }
    // Until the status thread sits in its pending wait, so that a line event
    // is reported at once.
    void WaitForStatusWait(int line = 1);
    // Takes every byte out with ReadChar, as the form's handler does.
    std::string Drain();
};
