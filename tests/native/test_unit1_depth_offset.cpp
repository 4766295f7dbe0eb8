// The transducer offset on the main form, without a port: what the host and
// the title get, DPT's own offset field, the alarm against the corrected
// depth, and the Config field's text at Start and at shut-down.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/DepthOffset.h"
#include "framework/native/NativeUi.h"
#include "tests/native/support/form_fixture.h"

using testsupport::FormFixture;

namespace {

const std::string kTitle = "Bathyra 2.01 - Depth = ";

TEST(DepthOffsetText, SignedMetresOrAMessage) {
    const struct {
        const char* text;
        double metres;
        const char* problem;  // a part of the message, or null
    } cases[] = {
        {"", 0, nullptr},
        {"  ", 0, nullptr},
        {"0.3", 0.3, nullptr},
        {" +0,3 ", 0.3, nullptr},
        {"-0.5", -0.5, nullptr},
        {"-0", 0, nullptr},
        {"30", 30, nullptr},
        {"-30", -30, nullptr},
        {"30.01", 0, "at most 30 m"},
        {"-31", 0, "at most 30 m"},
        {"1e308", 0, "not a distance"},
        {"0.3m", 0, "not a distance"},
        {"+-1", 0, "not a distance"},
        {"abc", 0, "not a distance"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const depthoffset::Setting s = depthoffset::OffsetFromText(c.text);
        EXPECT_EQ(s.metres, c.metres);
        EXPECT_FALSE(s.metres == 0 && std::signbit(s.metres)) << "no offset is never -0";
        if (c.problem)
            EXPECT_NE(s.problem.find(c.problem), std::string::npos) << s.problem;
        else
            EXPECT_EQ(s.problem, "");
    }
}

using DepthOffsetFormTest = FormFixture;

// The host gets the sounder's depth plus the offset, bit for bit as the sum;
// the title shows the corrected depth and the offset in force.
TEST_F(DepthOffsetFormTest, HostAndTitleGetTheCorrectedDepth) {
    const struct {
        const char* offset;
        bool useDpt;
        const char* units;
        const char* line;
        double sounder;     // the depth the sentence carries
        double applied;     // the offset added to it
        const char* title;  // after "Depth = "
    } cases[] = {
        {"0.3", false, "m", "$SDDPT,4.5,0.3*55", 4.5, 0.3, "4.80 m (+0.30)"},
        {"0,3", false, "m", "$SDDBT,14.8,f,4.5,M,2.5,F", 4.5, 0.3, "4.80 m (+0.30)"},
        {"-0.5", false, "m", "$SDDBT,,,3.0,M", 3.0, -0.5, "2.50 m (-0.50)"},
        {"0.3", false, "ft", "$SDDBT,,,12.192,M", 12.192, 0.3, "41.0 ft (+0.30 m)"},
        {"0.3", false, "m", "\\c:1766024133123*0A\\$SDDPT,4.5,0.3*55", 4.5, 0.3, "4.80 m (+0.30)"},
        // The no-depth value is never corrected, and no mark says it was.
        {"0.3", false, "m", "$SDDBT,,f,,M,,F", -777, 0, "-777.00 m"},
        {"0.3", true, "m", "$SDDPT,,0.4", -777, 0, "-777.00 m"},
        // DPT's own field, when asked for, in place of the Config page's.
        {"", false, "m", "$SDDPT,4.5,0.4", 4.5, 0, "4.50 m"},
        {"", true, "m", "$SDDPT,4.5,0.4", 4.5, 0.4, "4.90 m (+0.40)"},
        {"0.3", true, "m", "$IIDPT,020.60,-0.90*60", 20.6, -0.9, "19.70 m (-0.90)"},
        {"0.3", true, "m", "$SDDPT,4.5,0.0", 4.5, 0.0, "4.50 m (+0.00)"},
        {"0.3", true, "m", "$SDDPT,24.6,-1.-1,*4B", 24.6, 0.3, "24.90 m (+0.30)"},
        {"0.3", true, "m", "$SDDPT,004.8,*75", 4.8, 0.3, "5.10 m (+0.30)"},
        {"0.3", true, "m", "$SDDPT,4.5,45.0", 4.5, 0.3, "4.80 m (+0.30)"},  // no transducer is 45 m down
        {"0.3", true, "m", "$SDDBT,,,3.0,M", 3.0, 0.3, "3.30 m (+0.30)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.offset) + (c.useDpt ? ", DPT's own " : " ") + c.line);
        WriteSettings(std::string("[System]\r\nUnits=") + c.units + (c.useDpt ? "\r\nUse DPT Offset=1\r\n" : "\r\n"));
        auto& f = CreateForm();
        EXPECT_EQ(f.Offset.UseDpt(), c.useDpt);
        f.cOffset->SetText(c.offset);
        ASSERT_TRUE(f.TakeAlarmSettings());
        f.Offset.Set(depthoffset::OffsetFromText(c.offset).metres, f.Offset.UseDpt());
        host.depths.clear();
        f.ProcessLine(c.line);
        ASSERT_EQ(host.depths.size(), 1u);
        const double expected = c.sounder == -777 ? -777 : c.sounder + c.applied;
        EXPECT_EQ(std::memcmp(&host.depths[0], &expected, sizeof(double)), 0) << host.depths[0];
        EXPECT_EQ(f.Caption(), kTitle + c.title);
        DestroyForm();
    }
}

// The alarm judges the depth the host gets: below the waterline.
TEST_F(DepthOffsetFormTest, TheShallowAlarmJudgesTheCorrectedDepth) {
    auto& f = CreateForm();
    f.cAlarm->SetText("2");
    ASSERT_TRUE(f.TakeAlarmSettings());
    f.Offset.Set(0.3, false);
    f.ProcessLine("$SDDBT,,,1.8,M");  // 2.1 below the waterline
    EXPECT_EQ(f.Caption(), kTitle + "2.10 m (+0.30)");
    f.ProcessLine("$SDDBT,,,1.6,M");
    EXPECT_EQ(f.Caption(), kTitle + "1.90 m (+0.30) - SHALLOW");
}

// A bad text stops Start before the host is asked anything; shut-down
// stores a good text only when an offset is set or its key was there.
TEST_F(DepthOffsetFormTest, TheFieldsTextAtStartAndAtShutDown) {
    WriteSettings("[System]\r\nDepth Offset=0.25\r\n");
    vcl::native::ShownMessages().clear();
    auto& f = CreateForm();
    EXPECT_EQ(f.cOffset->Text(), "0.25");
    f.cOffset->SetText("0.3 m");
    host.calls.clear();
    f.bStart->Click();
    ASSERT_EQ(vcl::native::ShownMessages().size(), 1u);
    EXPECT_NE(vcl::native::ShownMessages()[0].text.find("\"0.3 m\" is not a distance in metres"), std::string::npos);
    EXPECT_TRUE(host.calls.empty()) << "Start does nothing else";
    EXPECT_FALSE(f.CommPort1->Connected());

    f.cOffset->SetText(" -0,4 ");
    DestroyForm();
    EXPECT_NE(ReadSettings().find("Depth Offset=-0,4\r\n"), std::string::npos) << ReadSettings();

    WriteSettings("[System]\r\n");
    auto& g = CreateForm();
    g.cOffset->SetText("0");
    DestroyForm();
    EXPECT_EQ(ReadSettings().find("Depth Offset"), std::string::npos) << "no key for no offset";
    EXPECT_EQ(ReadSettings().find("Use DPT Offset"), std::string::npos) << "the settings file's own key";
}

}  // namespace
