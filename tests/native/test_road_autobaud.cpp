// The main form on the scripted driver with a sounder at a set baud rate:
// the far end sends its sentences only while the port's rate matches, and
// otherwise what a UART at the port's rate reads of them, line ends and
// all. "Auto" finds the rate without sending anything meanwhile, stays, and
// hunts again when the line turns unreadable; Stop, the window's close and a
// pulled adapter all meet a hunt under way; the status line counts what
// came; the stale mark names the likeliest cause; checked checksums keep a
// damaged depth back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "framework/native/NativeClock.h"
#include "framework/native/NativeUi.h"
#include "tests/native/support/commport_fixture.h"
#include "tests/native/support/road_fixture.h"
#include "tests/native/support/uart_line.h"

using testsupport::RoadFixture;

namespace {

using namespace std::chrono_literals;

class AutoBaudTest : public RoadFixture {
protected:
    // `ms` of the sounder's life, in 50 ms steps: a sentence every 100 ms
    // (the depth numbering them, in hundredths) at `sounderRate`.
    void Sound(std::chrono::milliseconds ms, std::uint32_t sounderRate, bool depths = true) {
        for (auto t = 0ms; t < ms; t += 50ms) {
            if (sent_ % 2 == 0) {
                const std::uint32_t rate = driver.State(1).dcb.BaudRate;
                const int next = sentences_ + 1;
                const std::string body = depths ? "SDDPT," + std::to_string(next / 100) + "." + Two(next % 100) + ",0.0"
                                                : "GPGLL,4916.45,N,12311.12,W,225444,A";
                const std::string line = "$" + body + "*" + Checksum(body) + "\r\n";
                if (!driver.State(1).open) {
                    // The adapter is out: nothing reaches the port.
                } else if (rate == sounderRate) {
                    sentences_ = next;
                    Send(line);
                } else {
                    Send(testsupport::UartRead(line, sounderRate, rate));
                }
            }
            ++sent_;
            ASSERT_TRUE(PumpUntil([&] {
                return driver.State(1).inputQueued == 0 &&
                       commport::CommPortTestAccess::ReceiveCount(*form->CommPort1) == 0;
            }));
            vcl::native::AdvanceTime(50ms);
        }
    }

    static std::string Two(int n) { return std::string(1, char('0' + n / 10)) + char('0' + n % 10); }
    static std::string Checksum(const std::string& body) {
        unsigned sum = 0;
        for (char c : body) sum ^= std::uint8_t(c);
        const char* hex = "0123456789ABCDEF";
        return {hex[sum >> 4], hex[sum & 15]};
    }

    std::uint32_t Rate() { return driver.State(1).dcb.BaudRate; }
    std::string Status() { return form->LineStatus->Text(); }

    int sent_ = 0;
    int sentences_ = 0;
};

TEST_F(AutoBaudTest, FindsTheSoundersRateSendsNothingMeanwhileAndKeepsAutoInTheSettings) {
    CreateForm();
    Start("1", "aUtO");
    ASSERT_TRUE(driver.State(1).open);
    EXPECT_EQ(Rate(), 4800u) << "the hunt begins at 4800";
    host.calls.clear();

    Sound(1500ms, 38400);
    EXPECT_EQ(Rate(), 38400u);
    Sound(5000ms, 38400);
    EXPECT_EQ(Rate(), 38400u) << "it stays";
    EXPECT_EQ(driver.State(1).opens, 1) << "the port stayed open throughout";
    ASSERT_FALSE(host.depths.empty());
    // Only sentences that came after the rate was found, and in order.
    EXPECT_GE(host.depths.front(), 0.01);
    for (std::size_t i = 1; i < host.depths.size(); ++i) EXPECT_GT(host.depths[i], host.depths[i - 1]);
    EXPECT_EQ(host.depths.back(), sentences_ / 100.0);
    vcl::native::AdvanceTime(1s);  // the status line follows within a second
    EXPECT_EQ(Status().rfind("Auto 38400: ", 0), 0u) << Status();
    EXPECT_NE(Status().find(" " + std::to_string(host.depths.size()) + " sent"), std::string::npos) << Status();
    EXPECT_TRUE(vcl::native::ShownMessages().empty());

    // The sounder is set to 9600: the hunt starts again and finds it.
    Sound(8000ms, 9600);
    EXPECT_EQ(Rate(), 9600u);
    EXPECT_EQ(Status().rfind("Auto 9600: ", 0), 0u) << Status();
    EXPECT_EQ(host.depths.back(), sentences_ / 100.0);

    DestroyForm();
    EXPECT_NE(ReadSettings().find("Baud Rate=aUtO\r\n"), std::string::npos) << ReadSettings();
}

TEST_F(AutoBaudTest, StopAndANewStartWithAFixedRateEndTheHunt) {
    CreateForm();
    Start("1", "auto");
    Sound(1500ms, 57600);
    ASSERT_NE(Rate(), 57600u);
    Stop();
    ASSERT_TRUE(PumpUntilClosed());
    const std::uint32_t stopped = form->CommPort1->BaudRate();
    vcl::native::AdvanceTime(20s);
    EXPECT_EQ(form->CommPort1->BaudRate(), stopped) << "no rate is tried on a closed port";

    Start("1", "19200");
    Sound(5000ms, 57600);
    EXPECT_EQ(Rate(), 19200u) << "a fixed rate is never hunted";
    for (double depth : host.depths) EXPECT_EQ(depth, 0) << "Stop's depth only";
    DestroyForm();
}

TEST_F(AutoBaudTest, TheWindowClosesWhileHunting) {
    CreateForm();
    Start("1", "Auto");
    Sound(1200ms, 115200);
    DestroyForm();
    EXPECT_FALSE(driver.State(1).open);
    EXPECT_NE(ReadSettings().find("Baud Rate=Auto\r\n"), std::string::npos);
}

TEST_F(AutoBaudTest, APullWhileHuntingAndTheHuntGoesOnAfterTheReopen) {
    CreateForm();
    Start("1", "Auto");
    Sound(1200ms, 115200);
    driver.Unplug(1, serial::ERROR_NOT_READY);
    ASSERT_TRUE(PumpUntil([&] { return !driver.State(1).open; }));
    Sound(6000ms, 115200);  // the hunt moves on in the silence; the port is retried
    driver.Replug(1);
    Sound(20000ms, 115200);
    ASSERT_TRUE(driver.State(1).open);
    EXPECT_EQ(Rate(), 115200u);
    EXPECT_EQ(form->CommPort1->BaudRate(), commport::br115200);
    ASSERT_FALSE(host.depths.empty());
    EXPECT_EQ(host.depths.back(), sentences_ / 100.0);
    DestroyForm();
}

// The hunt's timer can tick inside the message dispatch of a line, with the
// read worker blocked in its synchronised call: the rate changes there and
// the line being assembled goes; a Stop made there too closes the port once
// the line's handler has returned.
TEST_F(AutoBaudTest, ARateChangeAndAStopInsideALinesDispatch) {
    CreateForm();
    Start("1", "Auto");
    host.calls.clear();
    bool ran = false;
    testsupport::AtDispatchOfLine(2, [&] {
        ran = true;
        vcl::native::AdvanceTime(2s);  // silent long enough: the next rate
        EXPECT_EQ(form->CommPort1->BaudRate(), commport::br38400);
        EXPECT_TRUE(unit1::RxLine.empty());
        Stop();
    });
    Send("$SDDPT,1.0,0.0*56\r\nnot a sentence\r\n$SDDPT,3.0,0.0*54\r\n");
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_TRUE(ran);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"kelAPIsetTimeout 200", "kelDepthOff", "kelSetDepth 0"}))
        << "nothing sent while hunting";
    vcl::native::AdvanceTime(10s);
    EXPECT_EQ(form->CommPort1->BaudRate(), commport::br38400) << "the hunt ended with the run";
    DestroyForm();
}

// The hunt's tick lands inside the dispatch of a line in the middle of one
// read: the rest of that read came at the old rate, and is judged at no rate.
TEST_F(AutoBaudTest, ARateIsJudgedOnlyOnBytesThatArrivedAtIt) {
    const std::string noise = "\x86\x1e\xf0\r\n";  // a slower UART's reading, line end and all
    const std::string good4800 = "$SDDPT,1.0,0.0*56\r\n$SDDPT,2.0,0.0*55\r\n$SDDPT,3.0,0.0*54\r\n";
    struct Case {
        const char* what;
        std::uint32_t sounder;
        std::uint32_t settleFirst;  // 0: hunting from Start
        std::string read;           // one read; the tick comes in the dispatch of line `at`
        int at;
        std::chrono::milliseconds advance;
    } cases[] = {
        // Settled at 4800, three noise lines hunt again: 4800 sentences left
        // in the read must not settle 38400.
        {"good lines after the change", 4800, 4800, noise + noise + noise + good4800, 3, 300ms},
        // Trying 4800 against a sounder at 38400: stale noise lines must not
        // reject 38400 when it comes.
        {"stale line ends after the change", 38400, 0, noise + noise + noise + noise + noise + noise, 2, 1100ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CreateForm();
        Start("1", "Auto");
        if (c.settleFirst) {
            Sound(3000ms, c.settleFirst);
            ASSERT_EQ(Rate(), c.settleFirst);
        }
        const std::size_t before = host.depths.size();
        bool ticked = false;
        testsupport::AtDispatchOfLine(c.at, [&] {
            vcl::native::AdvanceTime(c.advance);
            ticked = true;
        });
        Send(c.read);
        ASSERT_TRUE(PumpUntil([&] {
            return ticked && commport::CommPortTestAccess::ReceiveCount(*form->CommPort1) == 0;
        }));
        vcl::native::SetProcessMessagesHook(nullptr);
        EXPECT_EQ(Rate(), 38400u) << "the tick changed the rate inside the read";
        EXPECT_EQ(host.depths.size(), before) << "the rest of the read was dropped";
        if (c.sounder == 38400) {
            Sound(1500ms, 38400);
            EXPECT_EQ(Rate(), 38400u) << "the right rate is kept";
            EXPECT_EQ(Status().rfind("Auto 38400: ", 0), 0u) << Status();
        } else {
            vcl::native::AdvanceTime(1000ms);
            EXPECT_EQ(Status().rfind("Auto, trying 38400: ", 0), 0u) << Status();
            Sound(8000ms, 4800);
            EXPECT_EQ(Rate(), 4800u) << "found again";
        }
        EXPECT_GT(host.depths.size(), before);
        EXPECT_EQ(host.depths.back(), sentences_ / 100.0);
        DestroyForm();
        host.calls.clear();
        host.depths.clear();
    }
}

// Settled, two unreadable lines, then a break cuts a sentence: its tail is
// the first line after the break, not the third unreadable line.
TEST_F(AutoBaudTest, TheTailAfterAPullOrAWakeKeepsTheRate) {
    for (const bool wake : {false, true}) {
        SCOPED_TRACE(wake ? "a wake" : "a pull");
        CreateForm();
        Start("1", "Auto");
        Sound(3000ms, 4800);
        ASSERT_EQ(Rate(), 4800u);
        Send("\x86\x1e\r\n\x86\x1e\r\n$SDDPT,1");
        ASSERT_TRUE(PumpUntil([&] { return unit1::RxLine == "$SDDPT,1"; }));
        if (wake) {
            form->PowerBroadcast(0x12);  // PBT_APMRESUMEAUTOMATIC
        } else {
            driver.Unplug(1, serial::ERROR_NOT_READY);
            ASSERT_TRUE(PumpUntil([&] { return !driver.State(1).open; }));
            driver.Replug(1);
            vcl::native::AdvanceTime(std::chrono::milliseconds(commport::TCommPort::kReopenInterval));
        }
        ASSERT_TRUE(driver.State(1).open);
        const std::uint64_t lines = form->Watch.Counts().lines;
        Send("0.00,0.0*56\r\n");
        ASSERT_TRUE(PumpUntil([&] { return form->Watch.Counts().lines == lines + 1; }));
        vcl::native::AdvanceTime(500ms);
        EXPECT_EQ(Rate(), 4800u) << "the tail did not move the hunt on";
        EXPECT_TRUE(form->Watch.Settled());
        Sound(1000ms, 4800);
        EXPECT_EQ(host.depths.back(), sentences_ / 100.0);
        DestroyForm();
        host.calls.clear();
        host.depths.clear();
    }
}

TEST_F(AutoBaudTest, TheStaleMarkNamesTheLikeliestCause) {
    struct Case {
        const char* what;
        std::string baud;
        bool depths;
        bool silent;
        std::string cause;
    } cases[] = {
        {"a wrong fixed rate", "4800", true, false, "; unreadable: wrong baud rate?)"},
        {"no depth sentence", "38400", false, false, "; no DBT or DPT sentence: sounder output?)"},
        {"nothing at all", "38400", true, true, "; nothing arrives: cable, port or sounder off?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& f = CreateForm();
        Start("1", c.baud);
        if (c.silent)
            vcl::native::AdvanceTime(11s);
        else
            Sound(11000ms, 38400, c.depths);
        const std::string title = f.Caption();
        EXPECT_EQ(title.rfind("Bathyra 2.01 (no data for 1", 0), 0u) << title;
        EXPECT_TRUE(title.ends_with(" s" + c.cause)) << title;
        EXPECT_TRUE(host.depths.empty());
        DestroyForm();
        host.calls.clear();
        host.depths.clear();
    }
}

// The commonest first-run mistake is named within seconds, not at the
// threshold's tenth second.
TEST_F(AutoBaudTest, AWrongFixedRateIsNamedWithinSeconds) {
    auto& f = CreateForm();
    Start("1", "4800");
    Sound(2500ms, 38400);
    EXPECT_EQ(f.Caption(), "Bathyra 2.01");
    Sound(2000ms, 38400);
    // The run's silence counts from Start; the tick that marks it comes
    // within a second of its third.
    EXPECT_THAT(f.Caption(), testing::MatchesRegex("Bathyra 2\\.01 \\(no data for [34] s; unreadable: wrong baud rate\\?\\)"));
    EXPECT_TRUE(host.depths.empty());
}

TEST_F(AutoBaudTest, TheStatusLineCountsWhatCameSinceStart) {
    CreateForm();
    Start();
    // 4 lines: a depth, a bad checksum depth, another sentence, garbage.
    Send("$SDDPT,4.5,0.0*56\r\n$SDDBT,10.2,f,3.11,M,1.70,F*0A\r\n$GPGLL,1,N*00\r\nxyz\r\n");
    ASSERT_TRUE(PumpUntilDepths(2));
    vcl::native::AdvanceTime(1s);
    EXPECT_EQ(Status(), "4800: 71 B, 4 ln, 3 NMEA, 2 bad, 2 DBT/DPT, 2 sent");
    Start();
    vcl::native::AdvanceTime(1s);
    EXPECT_EQ(Status(), "4800: 0 B, 0 ln, 0 NMEA, 0 bad, 0 DBT/DPT, 0 sent");
    DestroyForm();
}

TEST_F(AutoBaudTest, CheckedChecksumsKeepADamagedDepthBack) {
    for (const char* setting : {"", "Verify Checksums=0\r\n", "Verify Checksums=1\r\n"}) {
        SCOPED_TRACE(setting);
        WriteSettings(std::string("[System]\r\n") + setting);
        auto& f = CreateForm();
        Start();
        Send("$SDDBT,10.2,f,3.11,M,1.70,F*0A\r\n$IIDBT,,f,12.490,M,,F*2f\r\n");
        ASSERT_TRUE(PumpUntil([&] { return f.Memo1->LineCount() == 2; }));
        const bool verify = std::string(setting).find("=1") != std::string::npos;
        const std::vector<double> expected = verify ? std::vector<double>{12.49} : std::vector<double>{3.11, 12.49};
        EXPECT_EQ(host.depths, expected);
        DestroyForm();
        host.calls.clear();
        host.depths.clear();
    }
}

}  // namespace
