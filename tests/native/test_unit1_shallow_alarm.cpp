// The shallow alarm and the title's unit on the main form, without a port:
// the Config fields and their settings, the title's mark, the flashing and
// the warning sound on the application's clock, acknowledging and Stop.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "framework/native/NativeAttention.h"
#include "framework/native/NativeClock.h"
#include "framework/native/NativeUi.h"
#include "framework/Timer.h"
#include "tests/native/support/form_fixture.h"

using testsupport::FormFixture;
using vcl::native::AttentionCall;

namespace {

using namespace std::chrono_literals;

const std::string kTitle = "Bathyra 2.01 - Depth = ";

class ShallowAlarmFormTest : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        vcl::native::AttentionCalls().clear();
    }
    // The Config page's fields as the user leaves them, taken as Start takes them.
    unit1::TForm1& Configured(const char* alarm, const char* units) {
        auto& f = CreateForm();
        f.cAlarm->SetText(alarm);
        f.cUnits->SetText(units);
        EXPECT_TRUE(f.TakeAlarmSettings());
        start = vcl::TickCount();
        return f;
    }
    // The attention calls as "what @ms" from the configuration on.
    std::vector<std::string> Attention() const {
        std::vector<std::string> out;
        for (const AttentionCall& c : vcl::native::AttentionCalls()) {
            const char* what = c.kind == AttentionCall::FlashOn    ? "flash"
                               : c.kind == AttentionCall::FlashOff ? "no flash"
                                                                   : "sound";
            out.push_back(std::string(what) + " @" + std::to_string(c.at - start));
        }
        return out;
    }
    std::uint64_t start = 0;
};

using Strings = std::vector<std::string>;

TEST_F(ShallowAlarmFormTest, AShallowDepthMarksTheTitleFlashesAndSoundsUntilAcknowledged) {
    auto& f = Configured("2", "m");
    f.ProcessLine("$SDDPT,2.5,0.0");
    EXPECT_EQ(f.Caption(), kTitle + "2.50 m");
    EXPECT_TRUE(Attention().empty());

    vcl::native::AdvanceTime(1000ms);
    f.ProcessLine("$SDDPT,1.5,0.0");
    EXPECT_EQ(f.Caption(), kTitle + "1.50 m - SHALLOW");
    EXPECT_EQ(Attention(), Strings({"flash @1000", "sound @1000"}));

    vcl::native::AdvanceTime(12000ms);
    EXPECT_EQ(Attention(), Strings({"flash @1000", "sound @1000", "sound @6000", "sound @11000"}));

    // Jitter at the edge changes nothing: no second alarm, no end.
    for (const char* line : {"$SDDPT,2.01,0.0", "$SDDPT,1.99,0.0", "$SDDPT,2.49,0.0", "$SDDPT,2.5,0.0"})
        f.ProcessLine(line);
    EXPECT_EQ(f.Caption(), kTitle + "2.50 m - SHALLOW");
    EXPECT_EQ(Attention().size(), 4u);

    f.UserInput();  // a click or a key in the window
    vcl::native::AdvanceTime(30000ms);
    EXPECT_EQ(Attention().size(), 4u) << "acknowledged: silent";
    f.ProcessLine("$SDDPT,1.0,0.0");
    EXPECT_EQ(f.Caption(), kTitle + "1.00 m - SHALLOW") << "the mark stays";
    f.UserInput();  // a second press changes nothing

    f.ProcessLine("$SDDPT,2.51,0.0");
    EXPECT_EQ(f.Caption(), kTitle + "2.51 m");
    EXPECT_EQ(Attention().back(), "no flash @43000");
    EXPECT_EQ(host.depths, std::vector<double>({2.5, 1.5, 2.01, 1.99, 2.49, 2.5, 1.0, 2.51}));
    EXPECT_TRUE(vcl::native::ShownMessages().empty());
}

TEST_F(ShallowAlarmFormTest, NoDepthNeverCountsAsShallowNorEndsTheAlarm) {
    auto& f = Configured("3", "m");
    f.ProcessLine("$SDDBT,,f,,M,,F");
    EXPECT_EQ(f.Caption(), kTitle + "-777.00 m");
    EXPECT_TRUE(Attention().empty());
    f.ProcessLine("$SDDPT,2.9,0.0");
    f.ProcessLine("$SDDBT,,f,,M,,F");
    EXPECT_EQ(f.Caption(), kTitle + "-777.00 m - SHALLOW");
    EXPECT_EQ(Attention(), Strings({"flash @0", "sound @0"}));
}

TEST_F(ShallowAlarmFormTest, StopEndsTheAlarmAndItsMarkWithTheHostCallsUnchanged) {
    auto& f = Configured("3", "m");
    f.ProcessLine("$SDDPT,2.0,0.0");
    ASSERT_EQ(f.Caption(), kTitle + "2.00 m - SHALLOW");
    host.calls.clear();
    vcl::native::AdvanceTime(2000ms);
    f.bStop->Click();
    EXPECT_EQ(f.Caption(), kTitle + "2.00 m");
    EXPECT_EQ(host.calls, (std::vector<testsupport::HostCall>{
                              {"kelAPIsetTimeout", "200"}, {"kelDepthOff", ""}, {"kelSetDepth", "0"}}));
    vcl::native::AdvanceTime(20000ms);
    EXPECT_EQ(Attention(), Strings({"flash @0", "sound @0", "no flash @2000"}));
    f.bStop->Click();
    EXPECT_EQ(Attention().size(), 3u) << "nothing to end twice";
}

TEST_F(ShallowAlarmFormTest, TheTitleReadsTheChosenUnitWhileTheHostReceivesMetres) {
    const struct {
        const char* units;
        const char* line;
        double metres;
        const char* title;
    } cases[] = {
        {"ft", "$SDDBT,,,12.192,M,,", 12.192, "40.0 ft"},
        {"ft", "$SDDBT,10.2,f,,M,,F", 10.2 / 3.2808, "10.2 ft"},  // the decoder's own feet rule first
        {"ft", "$SDDPT,1E999,0", -777, "-777.0 ft"},
        {"fathoms", "$SDDPT,3.8,0.0", 3.8, "2.1 fathoms"},
        {" FT ", "$SDDPT,0.9144,0.0", 0.9144, "3.0 ft"},
        {"m", "$SDDPT,3.8,0.0", 3.8, "3.80 m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        auto& f = Configured("", c.units);
        host.depths.clear();
        f.ProcessLine(c.line);
        ASSERT_EQ(host.depths.size(), 1u);
        EXPECT_EQ(std::memcmp(&host.depths[0], &c.metres, sizeof(double)), 0) << "metres, bit for bit";
        EXPECT_EQ(f.Caption(), kTitle + c.title);
        DestroyForm();
    }
}

TEST_F(ShallowAlarmFormTest, TheThresholdIsInMetresWhateverTheUnit) {
    auto& f = Configured("12.192", "ft");  // 40 ft
    f.ProcessLine("$SDDBT,40.1,f,12.22,M,,");
    EXPECT_EQ(f.Caption(), kTitle + "40.1 ft");
    f.ProcessLine("$SDDBT,39.9,f,12.16,M,,");
    EXPECT_EQ(f.Caption(), kTitle + "39.9 ft - SHALLOW");
}

// What the settings file holds, what the fields show, and what Start makes of it.
TEST_F(ShallowAlarmFormTest, StoredTextsAreShownAndABadOneStopsStartWithAMessage) {
    const struct {
        const char* ini;      // the System section's lines
        const char* alarm;    // cAlarm's text after creation
        const char* units;    // cUnits's text
        double threshold;     // taken by Start, when no message
        const char* message;  // a part of Start's message, or null
    } cases[] = {
        {"", "", "m", 0, nullptr},
        {"Shallow Alarm=\r\nUnits=\r\n", "", "", 0, "The units \"\""},
        {"Shallow Alarm=2.5\r\nUnits=fathoms\r\n", "2.5", "fathoms", 2.5, nullptr},
        {"Shallow Alarm=0\r\n", "0", "m", 0, nullptr},
        {"Shallow Alarm=shallow\r\n", "shallow", "m", 0, "\"shallow\" is not a depth in metres"},
        {"Shallow Alarm=-2\r\n", "-2", "m", 0, "\"-2\" is below 0 m"},
        {"Shallow Alarm=1e308\r\n", "1e308", "m", 0, "\"1e308\" is not a depth"},
        {"Shallow Alarm=5000\r\n", "5000", "m", 0, "\"5000\" is too deep"},
        {"Units=yards\r\n", "", "yards", 0, "The units \"yards\" are none of m, ft or fathoms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        WriteSettings(std::string("[System]\r\n") + c.ini);
        vcl::native::ShownMessages().clear();
        auto& f = CreateForm();
        EXPECT_EQ(f.cAlarm->Text(), c.alarm);
        EXPECT_EQ(f.cUnits->Text(), c.units);
        host.calls.clear();
        if (c.message) {
            f.bStart->Click();
            ASSERT_EQ(vcl::native::ShownMessages().size(), 1u);
            EXPECT_NE(vcl::native::ShownMessages()[0].text.find(c.message), std::string::npos)
                << vcl::native::ShownMessages()[0].text;
            EXPECT_TRUE(host.calls.empty()) << "Start does nothing else";
            EXPECT_FALSE(f.CommPort1->Connected());
        } else {
            EXPECT_TRUE(f.TakeAlarmSettings());
            EXPECT_EQ(f.Alarm.Threshold(), c.threshold);
            EXPECT_TRUE(vcl::native::ShownMessages().empty());
        }
        f.cAlarm->SetText("");  // shut-down's own checks are the next test's
        f.cUnits->SetText("m");
        DestroyForm();
    }
}

TEST_F(ShallowAlarmFormTest, ShutDownStoresGoodTextsAndOnlyKeysThatWereSetOrPresent) {
    const struct {
        const char* ini;
        const char* alarm;
        const char* units;
        const char* stored;   // the new keys' lines after shut-down
        const char* message;  // a part of shut-down's message, or null
    } cases[] = {
        {"", "", "m", "", nullptr},
        {"", " 0 ", " M", "", nullptr},
        {"", "2,5", "FT", "Shallow Alarm=2,5\r\nUnits=ft\r\n", nullptr},
        {"Shallow Alarm=3\r\nUnits=ft\r\n", "", "m", "Shallow Alarm=\r\nUnits=m\r\n", nullptr},
        {"Shallow Alarm=3\r\n", "abc", "m", "Shallow Alarm=3\r\n", "\"abc\" is not a depth in metres"},
        {"Units=fathoms\r\n", "", "feet", "Units=fathoms\r\n", "The units \"feet\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.alarm) + " / " + c.units);
        WriteSettings(std::string("[System]\r\n") + c.ini);
        vcl::native::ShownMessages().clear();
        auto& f = CreateForm();
        f.cAlarm->SetText(c.alarm);
        f.cUnits->SetText(c.units);
        DestroyForm();
        const std::string file = ReadSettings();
        EXPECT_NE(file.find(c.stored), std::string::npos) << file;
        EXPECT_EQ(file.find("Shallow Alarm") == std::string::npos,
                  std::string(c.stored).find("Shallow") == std::string::npos)
            << file;
        EXPECT_EQ(file.find("Units") == std::string::npos, std::string(c.stored).find("Units") == std::string::npos)
            << file;
        if (c.message) {
            ASSERT_EQ(vcl::native::ShownMessages().size(), 1u);
            EXPECT_NE(vcl::native::ShownMessages()[0].text.find(c.message), std::string::npos);
            EXPECT_NE(vcl::native::ShownMessages()[0].text.find("not stored"), std::string::npos);
        } else {
            EXPECT_TRUE(vcl::native::ShownMessages().empty());
        }
        if (!*c.ini) {
            // New keys come after the usual ones.
            EXPECT_EQ(file, std::string("[System]\r\nLeft=100\r\nTop=100\r\nBaud Rate=4800\r\nCom Port=1\r\n"
                                        "Stale Seconds=10\r\n") +
                                c.stored);
        }
    }
}

// The session ends with a text on the Config page that cannot be stored: no
// box holds up the end, the text is left unwritten, every other key is written.
TEST_F(ShallowAlarmFormTest, TheSessionsEndLeavesABadTextUnwrittenWithoutABox) {
    const struct {
        const char* alarm;
        const char* units;
    } cases[] = {{"abc", "m"}, {"2.5m", "ft"}, {"-1", "m"}, {"2.5", "yards"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.alarm) + " / " + c.units);
        WriteSettings("[System]\r\nShallow Alarm=3\r\nUnits=fathoms\r\n");
        vcl::native::ShownMessages().clear();
        auto& f = CreateForm();
        f.cAlarm->SetText(c.alarm);
        f.cUnits->SetText(c.units);
        vcl::Application->EndSession();
        EXPECT_TRUE(vcl::Application->Terminated());
        vcl::Application->ClearTerminated();
        EXPECT_TRUE(vcl::native::ShownMessages().empty());
        const std::string file = ReadSettings();
        const bool alarmGood = std::string(c.alarm) == "2.5", unitsGood = std::string(c.units) != "yards";
        EXPECT_NE(file.find(alarmGood ? "Shallow Alarm=2.5\r\n" : "Shallow Alarm=3\r\n"), std::string::npos) << file;
        EXPECT_NE(file.find(unitsGood ? std::string("Units=") + c.units + "\r\n" : "Units=fathoms\r\n"),
                  std::string::npos)
            << file;
        EXPECT_NE(file.find("Stale Seconds=10\r\n"), std::string::npos) << file;
        DestroyForm();
    }
}

}  // namespace
