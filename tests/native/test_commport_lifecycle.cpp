// Opening, configuring, closing and destroying the serial component.
#include "support/commport_fixture.h"

#include <stdexcept>
#include <system_error>
#include <tuple>

#include "framework/native/NativeUi.h"

namespace {

using serial::scripted::Call;
using serial::scripted::LoggedCall;

// The calls of Open and Close, without the workers' polling.
std::vector<std::string> SetupCalls(const std::vector<LoggedCall>& calls) {
    std::vector<std::string> out;
    for (const LoggedCall& c : calls) {
        switch (c.call) {
        case Call::ClearCommError:
        case Call::WaitCommEvent:
        case Call::GetOverlappedResult:
        case Call::GetCommModemStatus:
        case Call::ReadFile:
            break;
        case Call::SetCommMask:
        case Call::SetupComm:
            out.push_back(std::string(CallName(c.call)) + " " + std::to_string(c.value));
            break;
        default:
            out.push_back(CallName(c.call));
        }
    }
    return out;
}

TEST_F(CommPortTest, ANewComponentIsClosedWithItsInitialValues) {
    EXPECT_FALSE(port->Connected());
    EXPECT_EQ(port->ReadChar(), -1);
    char buffer[4];
    EXPECT_EQ(port->Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(port->BaudRate(), br4800);
    EXPECT_EQ(port->ComNumber(), cnCOM1);
    EXPECT_EQ(port->Parity(), paNone);
    EXPECT_EQ(port->StopBits(), sb1_0);
    EXPECT_EQ(port->DataBits(), db8);
    EXPECT_EQ(port->InBuffSize(), 4096u);
    EXPECT_EQ(port->OutBuffSize(), 4096u);
    EXPECT_EQ(driver.LiveEvents(), 4u);

    // Close on a component never opened: nothing visible.
    int closes = 0;
    port->OnClose = [&](vcl::TObject*) { ++closes; };
    port->Close();
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(driver.Calls().empty());
    EXPECT_TRUE(vcl::native::ShownMessages().empty());
}

TEST_F(CommPortTest, OpenConfiguresTheDeviceStartsTheWorkersAndCloseUndoesIt) {
    std::vector<std::string> raised;
    port->OnOpen = [&](vcl::TObject* sender) {
        EXPECT_EQ(sender, port.get());
        EXPECT_TRUE(port->Connected());
        raised.push_back("open");
    };
    port->OnClose = [&](vcl::TObject* sender) {
        EXPECT_EQ(sender, port.get());
        EXPECT_FALSE(port->Connected());
        EXPECT_FALSE(Line().open) << "OnClose comes after the device is closed";
        raised.push_back("close");
    };
    ASSERT_TRUE(port->Open());
    EXPECT_TRUE(port->Connected());
    EXPECT_EQ(raised, std::vector<std::string>{"open"});

    const serial::scripted::LineState line = Line();
    EXPECT_TRUE(line.open);
    EXPECT_EQ(line.inQueueSize, 4096u);
    EXPECT_EQ(line.outQueueSize, 4096u);
    ASSERT_TRUE(line.timeouts);
    EXPECT_EQ(line.timeouts->ReadIntervalTimeout | line.timeouts->ReadTotalTimeoutMultiplier |
                  line.timeouts->ReadTotalTimeoutConstant | line.timeouts->WriteTotalTimeoutMultiplier |
                  line.timeouts->WriteTotalTimeoutConstant,
              0u);
    EXPECT_EQ(line.dcb.BaudRate, 4800u);
    EXPECT_EQ(line.dcb.Flags, 0x1011u);
    EXPECT_EQ(line.dcb.Parity, serial::NOPARITY);
    EXPECT_EQ(line.dcb.StopBits, serial::ONESTOPBIT);
    EXPECT_EQ(line.dcb.ByteSize, 8);
    EXPECT_EQ(line.eventMask, 0x1FDu);
    EXPECT_EQ(driver.LiveEvents(), 4u + 3u) << "one overlapped event per worker";

    port->Close();
    EXPECT_FALSE(port->Connected());
    EXPECT_EQ(port->ReadChar(), -1);
    EXPECT_EQ(raised, (std::vector<std::string>{"open", "close"}));
    EXPECT_EQ(driver.LiveEvents(), 4u);

    // The status wait is released by the empty mask before the handle goes.
    const std::vector<std::string> expected = {"CreateFileA",   "SetupComm 4096", "SetCommTimeouts", "GetCommState",
                                               "SetCommState",  "GetCommState",   "SetCommState",    "GetCommState",
                                               "SetCommState",  "GetCommState",   "SetCommState",    "SetCommMask 509",
                                               "SetCommMask 0", "CloseHandle"};
    EXPECT_EQ(SetupCalls(driver.Calls()), expected);
}

TEST_F(CommPortTest, OpensClosesAndReopensManyTimesOnTheSameEvents) {
    std::string received;
    port->OnDataAvail = [&](vcl::TObject*, std::int32_t) { received += Drain(); };
    for (int cycle = 0; cycle < 4; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(port->Open());
        const std::string text = "cycle " + std::to_string(cycle);
        driver.PushInput(1, text);
        ASSERT_TRUE(PumpUntil([&] { return received == text; })) << received;
        received.clear();
        port->Close();
        EXPECT_FALSE(Line().open);
        EXPECT_EQ(driver.LiveEvents(), 4u);
    }
    EXPECT_EQ(Line().opens, 4);
}

// Only a worker that cannot be made makes Open throw; the port must not be
// left open with the workers already started still running on it.
TEST_F(CommPortTest, AWorkerThatCannotBeMadeLeavesThePortClosed) {
    for (int started : {0, 1, 2}) {
        SCOPED_TRACE(started);
        int closes = 0;
        port->OnClose = [&](vcl::TObject*) { ++closes; };
        driver.FailCall(Call::CreateEvent, 8 /* ERROR_NOT_ENOUGH_MEMORY */, 1, started);
        EXPECT_THROW(port->Open(), std::system_error);
        EXPECT_FALSE(port->Connected());
        EXPECT_FALSE(Line().open);
        EXPECT_EQ(driver.LiveEvents(), 4u) << "the started workers are gone";
        EXPECT_EQ(closes, 0);

        std::string received;
        port->OnDataAvail = [&](vcl::TObject*, std::int32_t) { received += Drain(); };
        ASSERT_TRUE(port->Open());
        driver.PushInput(1, "after");
        ASSERT_TRUE(PumpUntil([&] { return received == "after"; })) << received;
        port->Close();
        port->OnDataAvail = nullptr;
    }
}

TEST_F(CommPortTest, OpenWhileOpenAndCloseWhileClosedChangeNothing) {
    int opens = 0, closes = 0;
    port->OnOpen = [&](vcl::TObject*) { ++opens; };
    port->OnClose = [&](vcl::TObject*) { ++closes; };
    std::string received;
    port->OnDataAvail = [&](vcl::TObject*, std::int32_t) { received += Drain(); };

    ASSERT_TRUE(port->Open());
    EXPECT_FALSE(port->Open());
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(Line().opens, 1);
    EXPECT_TRUE(vcl::native::ShownMessages().empty());
    driver.PushInput(1, "still running");
    EXPECT_TRUE(PumpUntil([&] { return received == "still running"; }));

    port->Close();
    port->Close();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(Line().opens, 1);
}

TEST_F(CommPortTest, APortThatCannotBeOpenedShowsTheMessageAndALaterOpenStartsAfresh) {
    struct Case {
        const char* name;
        std::function<void(serial::scripted::ScriptedSerialDriver&)> make;
        const char* message;
    };
    const Case cases[] = {
        {"no such port", [](auto& d) { d.SetOpenError(3, serial::ERROR_FILE_NOT_FOUND); },
         "Error opening com port\nCOM3: there is no such port on this computer (system error 2)."},
        {"held by another program", [](auto& d) { d.SetOpenError(3, serial::ERROR_ACCESS_DENIED); },
         "Error opening com port\nCOM3: the port is in use by another program (system error 5).\n"
         "A port cannot be shared: the usual cause is a chart or navigation program reading it."},
        {"any other reason", [](auto& d) { d.SetOpenError(3, serial::ERROR_NOT_READY); },
         "Error opening com port\nCOM3: the system could not open it (system error 21)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        driver.Reset();
        vcl::native::ShownMessages().clear();
        c.make(driver);
        int opens = 0;
        port->OnOpen = [&](vcl::TObject*) { ++opens; };
        port->SetComNumber(cnCOM3);
        EXPECT_FALSE(port->Open());
        EXPECT_FALSE(port->Connected());
        EXPECT_EQ(opens, 0);
        ASSERT_EQ(vcl::native::ShownMessages().size(), 1u);
        EXPECT_EQ(vcl::native::ShownMessages()[0].text, c.message);
        EXPECT_EQ(vcl::native::ShownMessages()[0].kind, vcl::native::ShownMessage::Info);
        EXPECT_EQ(port->ReadChar(), -1);
        port->Close();  // nothing to close

        port->SetComNumber(cnCOM4);
        ASSERT_TRUE(port->Open());
        EXPECT_EQ(opens, 1);
        EXPECT_TRUE(Line(4).open);
        EXPECT_EQ(vcl::native::ShownMessages().size(), 1u);
        port->Close();
    }

    // Another component holding the line.
    vcl::native::ShownMessages().clear();
    TCommPort other(nullptr);
    ASSERT_TRUE(other.Open());
    port->SetComNumber(cnCOM1);
    EXPECT_FALSE(port->Open());
    EXPECT_EQ(vcl::native::ShownMessages().size(), 1u);
}

TEST_F(CommPortTest, SettingWritesApplyAtOnceWhileOpenSizesAndNumberAtTheNextOpen) {
    // Closed: only stored.
    port->SetBaudRate(br9600);
    port->SetParity(paEven);
    port->SetInBuffSize(16);
    port->SetOutBuffSize(32);
    port->SetComNumber(cnCOM2);
    EXPECT_TRUE(driver.Calls().empty());
    EXPECT_THROW(port->SetBaudRate(static_cast<cpTBaudRate>(15)), std::out_of_range);
    EXPECT_THROW(port->SetComNumber(static_cast<cpTComNumber>(kMaxComPort)), std::out_of_range);
    EXPECT_EQ(port->BaudRate(), br9600);
    EXPECT_EQ(port->ComNumber(), cnCOM2);

    ASSERT_TRUE(port->Open());
    EXPECT_TRUE(Line(2).open);
    EXPECT_EQ(Line(2).inQueueSize, 16u);
    EXPECT_EQ(Line(2).outQueueSize, 32u);
    EXPECT_EQ(Line(2).dcb.BaudRate, 9600u);
    EXPECT_EQ(Line(2).dcb.Parity, serial::EVENPARITY);

    // Someone else changed the device: the baud write resets the flags word,
    // the other writes keep what the device reports.
    serial::Dcb changed = Line(2).dcb;
    changed.Flags = 0x7FFF;
    driver.SetDcb(2, changed);
    port->SetParity(paMark);
    EXPECT_EQ(Line(2).dcb.Parity, serial::MARKPARITY);
    EXPECT_EQ(Line(2).dcb.Flags, 0x7FFFu);
    port->SetBaudRate(br115200);
    EXPECT_EQ(Line(2).dcb.BaudRate, 115200u);
    EXPECT_EQ(Line(2).dcb.Flags, 0x1011u);
    port->SetParity(paOdd);
    EXPECT_EQ(Line(2).dcb.Parity, serial::ODDPARITY);
    EXPECT_EQ(Line(2).dcb.Flags & serial::DCB_FPARITY, 0u) << "no parity checking";
    port->SetStopBits(sb2_0);
    EXPECT_EQ(Line(2).dcb.StopBits, serial::TWOSTOPBITS);
    port->SetDataBits(db5);
    EXPECT_EQ(Line(2).dcb.ByteSize, 5);
    EXPECT_EQ(Line(2).dcb.BaudRate, 115200u);

    // Open: sizes dropped, number recorded only.
    port->SetInBuffSize(64);
    port->SetOutBuffSize(64);
    port->SetComNumber(cnCOM5);
    EXPECT_EQ(port->InBuffSize(), 16u);
    EXPECT_EQ(port->OutBuffSize(), 32u);
    EXPECT_EQ(port->ComNumber(), cnCOM5);
    EXPECT_TRUE(Line(2).open);
    EXPECT_FALSE(Line(5).open);

    // The receive buffer really is InBuffSize bytes.
    std::vector<std::int32_t> counts;
    port->OnDataAvail = [&](vcl::TObject*, std::int32_t count) { counts.push_back(count); };
    driver.PushInput(2, std::string(16, 'x'));
    ASSERT_TRUE(PumpUntil([&] { return !counts.empty() && counts.back() == 16; }));
    driver.PushInput(2, "yyyyy");
    PumpFor(250ms);
    EXPECT_EQ(Line(2).inputQueued, 5u) << "a full receive buffer takes nothing more";
    EXPECT_EQ(Drain(), std::string(16, 'x'));

    port->Close();
    port->SetInBuffSize(64);
    port->SetOutBuffSize(128);
    ASSERT_TRUE(port->Open());
    EXPECT_TRUE(Line(5).open);
    EXPECT_FALSE(Line(2).open);
    EXPECT_EQ(Line(5).inQueueSize, 64u);
    EXPECT_EQ(Line(5).outQueueSize, 128u);
    EXPECT_EQ(Line(5).dcb.BaudRate, 115200u);
    EXPECT_EQ(Line(5).dcb.Parity, serial::ODDPARITY);
    EXPECT_EQ(Line(5).dcb.StopBits, serial::TWOSTOPBITS);
    EXPECT_EQ(Line(5).dcb.ByteSize, 5);
    EXPECT_EQ(Line(5).dcb.Flags, 0x1011u);
}

// Past COM9 a port opens only by its "\\.\COMn" name; the driver takes no other.
TEST_F(CommPortTest, PortsPastCom9OpenUpToCom255) {
    for (const auto& [number, name, line] :
         {std::tuple{static_cast<cpTComNumber>(11), "COM12", 12}, std::tuple{cnCOM255, "COM255", 255}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ComPortName(number), name);
        port->SetComNumber(number);
        ASSERT_TRUE(port->Open());
        EXPECT_TRUE(Line(line).open);
        port->Close();
        EXPECT_FALSE(Line(line).open);
    }
    EXPECT_TRUE(vcl::native::ShownMessages().empty());
}

TEST_F(CommPortTest, DestroyingAnOpenComponentClosesItFirst) {
    struct NotAStandardError {};
    const struct {
        std::function<void()> fail;
        const char* shown;
    } cases[] = {
        {[] { throw std::runtime_error("handler failed"); }, "handler failed."},
        {[] { throw NotAStandardError{}; }, "Unknown error closing com port."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        vcl::native::ShownMessages().clear();
        auto owner = std::make_unique<vcl::TComponent>(nullptr);
        auto* owned = new TCommPort(owner.get());
        int closes = 0;
        owned->OnClose = [&](vcl::TObject* sender) {
            EXPECT_EQ(sender, owned);
            ++closes;
            c.fail();
        };
        ASSERT_TRUE(owned->Open());
        owner.reset();
        EXPECT_EQ(closes, 1);
        EXPECT_FALSE(Line().open);
        EXPECT_EQ(driver.LiveEvents(), 4u) << "only the fixture's component is left";
        // An error cannot leave a destructor; it is shown instead, whatever it is.
        ASSERT_EQ(vcl::native::ShownMessages().size(), 1u);
        EXPECT_EQ(vcl::native::ShownMessages()[0].text, c.shown);
        EXPECT_EQ(vcl::native::ShownMessages()[0].kind, vcl::native::ShownMessage::Error);
    }
}

}  // namespace
