// What ProcessLine's message dispatch lets in while a data-available call is
// on the stack: nested calls from both workers, Start, Stop and the
// window's close. Each returns promptly (the fixture's watchdog ends a hang)
// and no line is lost, mangled or doubled.
#include <gtest/gtest.h>

#include "framework/Forms.h"
#include "framework/Synchronize.h"
#include "framework/native/NativeUi.h"
#include "tests/native/support/road_fixture.h"

using testsupport::AtDispatchOfLine;
using testsupport::RoadFixture;

namespace {

using Strings = std::vector<std::string>;

std::string Sentence(int i) { return "$SDDPT," + std::to_string(i) + ".5,0.0"; }

std::string Sentences(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += Sentence(i) + "\r\n";
    return text;
}

std::vector<double> Depths(int from, int to) {
    std::vector<double> depths;
    for (int i = from; i <= to; ++i) depths.push_back(i + 0.5);
    return depths;
}

class ReentryTest : public RoadFixture {
protected:
    void SetUp() override {
        RoadFixture::SetUp();
        CreateForm();
        // Counts how deep the data-available calls nest, and the port's closes.
        form->CommPort1->OnDataAvail = [this](vcl::TObject* sender, std::int32_t count) {
            maxDepth = std::max(maxDepth, ++depth);
            struct Leave {
                int& d;
                ~Leave() { --d; }
            } leave{depth};
            form->CommPort1DataAvail(sender, count);
        };
        form->CommPort1->OnClose = [this](vcl::TObject*) {
            ++closes;
            host.calls.push_back({"port closed", ""});
        };
    }
    // The host calls after the n-th depth sent, as "name arg".
    Strings CallsAfterDepth(std::size_t n) const {
        Strings all = Calls();
        std::size_t seen = 0, at = 0;
        for (; at < all.size() && seen < n; ++at)
            if (all[at].rfind("kelSetDepth", 0) == 0) ++seen;
        return Strings(all.begin() + static_cast<std::ptrdiff_t>(at), all.end());
    }

    int depth = 0;
    int maxDepth = 0;
    int closes = 0;
};

TEST_F(ReentryTest, NestedCallsFromBothWorkersLeaveTheirBytesForLater) {
    const int n = 300;
    const std::string text = Sentences(1, n);
    std::size_t sent = 0;
    auto sendMore = [&] {
        if (sent >= text.size()) return;
        sent += driver.PushInput(1, std::string_view(text).substr(sent, 7));
    };
    // The sounder goes on sending while a line is processed, and each
    // dispatch waits for the workers' next calls: the status worker raises
    // the event again while the read worker waits for the outer call.
    vcl::native::SetProcessMessagesHook([&] {
        sendMore();
        vcl::WaitRunningSynchronize([] { return false; }, std::chrono::milliseconds(2));
    });
    Start();
    ASSERT_TRUE(PumpUntil(
        [&] {
            sendMore();
            return host.depths.size() >= static_cast<std::size_t>(n);
        },
        std::chrono::seconds(30)))
        << host.depths.size();
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(host.depths, Depths(1, n));
    ASSERT_EQ(Logged().size(), static_cast<std::size_t>(n));
    EXPECT_EQ(Logged().back(), Sentence(n));
    EXPECT_GE(maxDepth, 2) << "no nested call happened";
    vcl::native::SetProcessMessagesHook(nullptr);
}

TEST_F(ReentryTest, StartDuringTheDispatchRestartsTheRunWithoutLosingLines) {
    AtDispatchOfLine(3, [this] { form->bStart->Click(); });
    Start();
    host.calls.clear();
    Send(Sentences(1, 10));
    ASSERT_TRUE(PumpUntilDepths(10));
    EXPECT_EQ(host.depths, Depths(1, 10));
    const Strings after = CallsAfterDepth(3);
    ASSERT_GE(after.size(), 5u);
    EXPECT_EQ(Strings(after.begin(), after.begin() + 5),
              Strings({"kelAPIsetTimeout 200", "kelFindKel", "kelGetApiVersion", "kelGetKelVersion", "kelDepthOn"}));
    EXPECT_EQ(driver.State(1).opens, 1);
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(vcl::native::ShownMessages().empty());
}

TEST_F(ReentryTest, StopDuringTheDispatchEndsTheRunAtOnceAndClosesAfterwards) {
    AtDispatchOfLine(3, [this] {
        Stop();
        EXPECT_TRUE(form->CommPort1->Connected()) << "the close waits for the handler to return";
        EXPECT_EQ(closes, 0);
    });
    Start();
    host.calls.clear();
    Send(Sentences(1, 10));
    ASSERT_TRUE(PumpUntilClosed());
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(CallsAfterDepth(3), Strings({"kelAPIsetTimeout 200", "kelDepthOff", "kelSetDepth 0", "port closed"}));
    EXPECT_EQ(host.depths, (std::vector<double>{1.5, 2.5, 3.5, 0}));
    EXPECT_EQ(Logged().size(), 3u);
    EXPECT_EQ(closes, 1);
}

TEST_F(ReentryTest, StopAndStartInOneDispatchCloseAndReopenThePort) {
    AtDispatchOfLine(2, [this] {
        Stop();
        Start();
    });
    Start();
    host.calls.clear();
    Send(Sentences(1, 6));
    ASSERT_TRUE(PumpUntil([&] { return driver.State(1).opens == 2 && form->CommPort1->Connected(); }));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(host.depths, (std::vector<double>{1.5, 2.5, 0}));
    const Strings after = CallsAfterDepth(3);
    EXPECT_EQ(after, Strings({"kelAPIsetTimeout 200", "kelFindKel", "kelGetApiVersion", "kelGetKelVersion",
                              "kelDepthOn", "port closed"}));

    // The new run delivers again.
    host.depths.clear();
    Send(Sentences(20, 22));
    ASSERT_TRUE(PumpUntilDepths(3));
    EXPECT_EQ(host.depths, Depths(20, 22));
}

TEST_F(ReentryTest, TheWindowsCloseDuringTheDispatchTakesNoFurtherLine) {
    AtDispatchOfLine(2, [] { vcl::Application->Terminate(); });
    Start();
    host.calls.clear();
    Send(Sentences(1, 10));
    ASSERT_TRUE(PumpUntil([] { return vcl::Application->Terminated(); }));
    PumpFor(std::chrono::milliseconds(300));  // the workers keep raising the event meanwhile
    EXPECT_EQ(host.depths, Depths(1, 2));

    DestroyForm();
    EXPECT_EQ(CallsAfterDepth(2), Strings({"port closed", "kelAPIsetTimeout 200", "kelDepthOff", "kelSetDepth 0"}));
    EXPECT_FALSE(driver.State(1).open);
    EXPECT_NE(ReadSettings().find("Com Port=1"), std::string::npos);
}

TEST_F(ReentryTest, ShutDownWithTheCloseStillPendingCompletesIt) {
    // Stop and the window's close in one dispatch; the form is destroyed
    // before the queued completion of the close has run.
    AtDispatchOfLine(1, [this] {
        Stop();
        vcl::Application->Terminate();
    });
    Start();
    host.calls.clear();
    Send(Sentences(1, 5));
    ASSERT_TRUE(PumpUntil([&] { return vcl::Application->Terminated() && depth == 0; }));
    DestroyForm();
    EXPECT_EQ(CallsAfterDepth(1), Strings({"kelAPIsetTimeout 200", "kelDepthOff", "kelSetDepth 0", "port closed",
                                           "kelAPIsetTimeout 200", "kelDepthOff", "kelSetDepth 0"}));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(driver.State(1).open);
    PumpFor(std::chrono::milliseconds(50));
}

TEST_F(ReentryTest, TheSessionsEndDuringTheDispatchShutsDownAtOnceAndOnlyOnce) {
    AtDispatchOfLine(2, [this] {
        vcl::Application->EndSession();
        // The process may be ended any time after this: all but the port's
        // close, which waits for the handler, is done already.
        EXPECT_EQ(CallsAfterDepth(2), Strings({"kelAPIsetTimeout 200", "kelDepthOff", "kelSetDepth 0"}));
        EXPECT_NE(ReadSettings().find("Com Port=1"), std::string::npos);
    });
    Start();
    host.calls.clear();
    Send(Sentences(1, 10));
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_EQ(host.depths, (std::vector<double>{1.5, 2.5, 0}));
    EXPECT_EQ(closes, 1);
    DestroyForm();
    EXPECT_EQ(CallsAfterDepth(2), Strings({"kelAPIsetTimeout 200", "kelDepthOff", "kelSetDepth 0", "port closed"}))
        << "the form's destruction does not shut down a second time";
}

}  // namespace
