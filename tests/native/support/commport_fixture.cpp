#include "commport_fixture.h"

#include <cstring>
#include <mutex>

#include "framework/Synchronize.h"
#include "framework/native/NativeUi.h"

using namespace commport;

namespace {
// Appends to one of the component's buffers under its lock, as its worker would.
void Append(std::mutex& lock, std::uint8_t* buffer, std::atomic<std::uint32_t>& count, std::uint32_t size,
            std::string_view bytes) {
    std::lock_guard guard(lock);
    const std::uint32_t n = count.load();
    ASSERT_LE(n + bytes.size(), size);
    std::memcpy(buffer + n, bytes.data(), bytes.size());
    count.store(n + static_cast<std::uint32_t>(bytes.size()));
}
}  // namespace

void CommPortTestAccess::QueueForTransmit(TCustomCommPort& port, std::string_view bytes) {
    Append(port.transmitLock_, port.transmitBuffer_.get(), port.transmitCount_, port.outBuffSize_, bytes);
}

std::uint32_t CommPortTestAccess::TransmitCount(TCustomCommPort& port) { return port.transmitCount_.load(); }

void CommPortTestAccess::QueueReceived(TCustomCommPort& port, std::string_view bytes) {
    Append(port.receiveLock_, port.receiveBuffer_.get(), port.receiveCount_, port.inBuffSize_, bytes);
}

std::uint32_t CommPortTestAccess::ReceiveCount(TCustomCommPort& port) { return port.receiveCount_.load(); }

std::uint32_t CommPortTestAccess::ReceiveCountAfterReadPass(TCustomCommPort& port) {
    std::lock_guard lock(port.receiveLock_);
    return port.receiveCount_.load();
}

CommPortTest::CommPortTest() : driver(serial::scripted::ScriptedSerialDriver::Instance()) {
    vcl::SetMainThread();
    driver.Reset();
    vcl::native::ShownMessages().clear();
    port = std::make_unique<TCommPort>(nullptr);
}

CommPortTest::~CommPortTest() {
    // The handlers capture the test body's locals, gone by now; a call still
    // pending when Close runs it then finds no handler.
    for (auto* event : {&port->OnOpen, &port->OnClose, &port->OnCTSSignal, &port->OnDSRSignal, &port->OnDTRSignal,
                        &port->OnRLSDSignal, &port->OnTxEmptySignal, &port->OnRxDSignal, &port->OnTxDSignal,
                        &port->OnBreakSignal, &port->OnRingSignal})
        *event = nullptr;
    port->OnDataAvail = nullptr;
    port->OnErrorSignal = nullptr;
    port.reset();
    vcl::SetSynchronizeWakeHook(nullptr);
}

void CommPortTest::WaitForStatusWait(int line) {
    ASSERT_TRUE(PumpUntil([&] { return driver.State(line).waitBlocked > 0; }))
        << "the status thread never waited for a line event";
}

std::string CommPortTest::Drain() {
    std::string bytes;
    for (std::int16_t c; (c = port->ReadChar()) != -1;) bytes += static_cast<char>(c);
    return bytes;
}
