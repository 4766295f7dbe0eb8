// The spike filter on the main form, without a port: what the host gets,
// the raw-data log's mark, the status line's count, the settings file's
// switch and limits, and a break in the input that makes it forget.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Timer.h"
#include "tests/native/support/form_fixture.h"
#include "tests/native/support/memo_lines.h"

using testsupport::FormFixture;

namespace {

class SpikeFilterFormTest : public FormFixture {
protected:
    unit1::TForm1& Created(const std::string& ini) {
        WriteSettings("[System]\r\n" + ini);
        return CreateForm();
    }
    // Each depth as a DBT sentence in metres.
    void Send(unit1::TForm1& f, const std::vector<double>& depths) {
        for (double d : depths) f.ProcessLine("$SDDBT,,f," + std::to_string(d) + ",M,,F");
    }
    std::string Status(unit1::TForm1& f) {
        f.ShowLineStatus(vcl::TickCount());
        return f.LineStatus->Text();
    }
};

TEST_F(SpikeFilterFormTest, ASpikeIsDroppedMarkedAndCountedWhileAShoalThatHoldsGoesThrough) {
    auto& f = Created("Spike Filter=1\r\n");
    Send(f, {4.5, 4.5, 4.5, 4.5, 4.5, 4.5});
    host.depths.clear();
    f.ProcessLine("$SDDPT,45.0,0.0");
    EXPECT_TRUE(host.depths.empty()) << "the spike is not sent";
    EXPECT_EQ(testsupport::LastLine(*f.Memo1), "$SDDPT,45.0,0.0   [filtered: spike]");
    EXPECT_EQ(f.Edit1->Text(), "$SDDPT,45.0,0.0") << "shown as the last sentence that came";
    EXPECT_EQ(f.Caption(), "Bathyra 2.01 - Depth = 4.50 m") << "the title keeps the depth sent";
    Send(f, {4.5, 2.0, 2.0, 2.0});
    EXPECT_EQ(host.depths, (std::vector<double>{4.5, 2.0, 2.0})) << "the shoal costs one reading";
    EXPECT_NE(Status(f).find(", 2 filtered"), std::string::npos) << Status(f);
}

// The filter judges what the sounder sent, before the offset corrects it.
TEST_F(SpikeFilterFormTest, TheSoundersOwnDepthIsJudgedBeforeTheOffset) {
    auto& f = Created("Spike Filter=1\r\n");
    f.Offset.Set(0.3, false);
    f.ProcessLine("$SDDBT,,f,-0.2,M,,F");  // 0.1 below the waterline, but no depth a sounder measures
    f.ProcessLine("$SDDBT,,f,99999.9,M,,F");
    f.ProcessLine("$SDDBT,,f,,M,,F");  // no depth: passed on, uncorrected
    EXPECT_EQ(host.depths, (std::vector<double>{-777}));
}

// After a break the water may be another: old readings judge nothing.
TEST_F(SpikeFilterFormTest, ABreakInTheInputForgetsTheBottom) {
    auto& f = Created("Spike Filter=1\r\n");
    Send(f, {4.5, 4.5, 4.5, 4.5, 4.5});
    f.InputBreak();
    host.depths.clear();
    Send(f, {25.0, 25.0});
    EXPECT_EQ(host.depths, (std::vector<double>{25.0, 25.0}));
}

TEST_F(SpikeFilterFormTest, OffByDefaultAndABadLimitIsNamedOnTheStatusLine) {
    auto& off = Created("");
    Send(off, {4.5, 4.5, 4.5, 4.5, 45.0});
    EXPECT_EQ(host.depths.back(), 45.0);
    EXPECT_EQ(Status(off).find("filtered"), std::string::npos) << Status(off);
    DestroyForm();

    auto& f = Created("Spike Filter=1\r\nSpike Share=abc\r\n");
    host.depths.clear();
    Send(f, {4.5, 4.5, 4.5, 4.5, 45.0});
    EXPECT_EQ(host.depths.size(), 4u) << "the default limits hold";
    EXPECT_NE(Status(f).find("Spike Share \"abc\""), std::string::npos) << Status(f);
}

}  // namespace
