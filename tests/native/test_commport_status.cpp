// The status worker: the modem pass at open, line events and line errors.
#include "support/commport_fixture.h"

namespace {

class StatusTest : public CommPortTest {
protected:
    // Records every line-signal event by name.
    void RecordSignals() {
        auto note = [this](const char* name) {
            return [this, name](vcl::TObject* sender) {
                EXPECT_EQ(sender, port.get());
                raised.push_back(name);
            };
        };
        port->OnBreakSignal = note("Break");
        port->OnCTSSignal = note("CTS");
        port->OnDSRSignal = note("DSR");
        port->OnRingSignal = note("Ring");
        port->OnRLSDSignal = note("RLSD");
        port->OnTxEmptySignal = note("TxEmpty");
        port->OnErrorSignal = [this](vcl::TObject*, std::int32_t errors) {
            raised.push_back("Error");
            errorBits.push_back(errors);
        };
    }

    std::vector<std::string> raised;
    std::vector<std::int32_t> errorBits;
};

TEST_F(StatusTest, OpeningReportsTheModemLinesOnceWhenTheirStatusCanBeRead) {
    RecordSignals();
    driver.SetModemStatus(1, 0);  // levels do not matter
    ASSERT_TRUE(port->Open());
    // Open's start handshake is a plain wait: the calls are still pending.
    EXPECT_TRUE(raised.empty());
    ASSERT_TRUE(PumpUntil([&] { return raised.size() == 4; }));
    PumpFor(300ms);
    EXPECT_EQ(raised, (std::vector<std::string>{"CTS", "DSR", "Ring", "RLSD"}));
    port->Close();

    raised.clear();
    driver.FailCall(serial::scripted::Call::GetCommModemStatus, serial::ERROR_NOT_SUPPORTED);
    ASSERT_TRUE(port->Open());
    PumpFor(300ms);
    EXPECT_TRUE(raised.empty());
}

TEST_F(StatusTest, EventsReportedTogetherAreRaisedInTableOrder) {
    ASSERT_TRUE(port->Open());
    // Handlers from here on: the opening pass, and the pass after a first
    // wait that may fail before Open sets the mask, report the modem mask.
    WaitForStatusWait();
    RecordSignals();
    driver.RaiseEvents(1, serial::EV_TXEMPTY | serial::EV_RLSD | serial::EV_RING | serial::EV_DSR | serial::EV_CTS |
                              serial::EV_BREAK | serial::EV_RXFLAG);
    ASSERT_TRUE(PumpUntil([&] { return raised.size() == 6; }));
    EXPECT_EQ(raised, (std::vector<std::string>{"Break", "CTS", "DSR", "Ring", "RLSD", "TxEmpty"}));

    // One line changing raises its event only, once.
    raised.clear();
    WaitForStatusWait();
    driver.SetModemStatus(1, serial::MS_DSR_ON);  // CTS drops
    ASSERT_TRUE(PumpUntil([&] { return !raised.empty(); }));
    PumpFor(250ms);
    EXPECT_EQ(raised, std::vector<std::string>{"CTS"});
}

TEST_F(StatusTest, ALineErrorReportsTheErrorBitsStillPending) {
    ASSERT_TRUE(port->Open());
    WaitForStatusWait();
    RecordSignals();
    const std::int32_t bits = serial::CE_FRAME | serial::CE_OVERRUN;
    // The read worker's own ClearCommError may take the bits first, leaving 0:
    // try until the status worker gets them.
    for (int attempt = 0; attempt < 5 && (errorBits.empty() || errorBits.back() != bits); ++attempt) {
        WaitForStatusWait();
        const std::size_t before = errorBits.size();
        driver.RaiseLineError(1, static_cast<std::uint32_t>(bits));
        ASSERT_TRUE(PumpUntil([&] { return errorBits.size() > before; }));
    }
    ASSERT_FALSE(errorBits.empty());
    EXPECT_EQ(errorBits.back(), bits);
    for (std::int32_t e : errorBits) EXPECT_TRUE(e == bits || e == 0) << e;
    EXPECT_EQ(raised, std::vector<std::string>(errorBits.size(), "Error"));
}

}  // namespace
