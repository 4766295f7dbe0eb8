// The framework's main-thread timer on the tests' clock: ticks once per
// interval passed, only while enabled, never inside its own handler; what
// its handler lets escape is shown, one box at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Forms.h"
#include "framework/Timer.h"
#include "framework/native/NativeClock.h"
#include "framework/native/NativeUi.h"

namespace {

using namespace std::chrono_literals;
using vcl::native::AdvanceTime;

TEST(TimerTest, TicksPerIntervalWhileEnabledAndNeverInsideItsOwnHandler) {
    vcl::TTimer timer(nullptr);
    timer.SetInterval(1000);
    std::vector<std::uint64_t> ticks;
    timer.OnTimer = [&](vcl::TObject*) { ticks.push_back(vcl::TickCount()); };
    AdvanceTime(5000ms);
    EXPECT_TRUE(ticks.empty()) << "made disabled";

    timer.SetEnabled(true);
    const std::uint64_t start = vcl::TickCount();
    AdvanceTime(999ms);
    EXPECT_TRUE(ticks.empty());
    AdvanceTime(2001ms);
    EXPECT_EQ(ticks, (std::vector<std::uint64_t>{start + 1000, start + 2000, start + 3000}));

    // A handler that lets time pass (a nested message loop) is not entered again.
    ticks.clear();
    int depth = 0, deepest = 0;
    timer.OnTimer = [&](vcl::TObject*) {
        deepest = std::max(deepest, ++depth);
        if (ticks.empty()) {
            ticks.push_back(vcl::TickCount());
            AdvanceTime(2500ms);
        }
        --depth;
    };
    const std::uint64_t before = vcl::TickCount();
    AdvanceTime(1000ms);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(vcl::TickCount(), before + 3500) << "the clock went back";

    // Disabled from its own handler, or destroyed: no further tick.
    int count = 0;
    timer.OnTimer = [&](vcl::TObject*) {
        ++count;
        timer.SetEnabled(false);
    };
    AdvanceTime(5000ms);
    EXPECT_EQ(count, 1);
    auto other = std::make_unique<vcl::TTimer>(nullptr);
    other->SetEnabled(true);
    other->OnTimer = [&](vcl::TObject*) { ++count; };
    other.reset();
    AdvanceTime(5000ms);
    EXPECT_EQ(count, 1);
}

// A handler that fails at every tick, its first error box left open for a
// while: the timer keeps ticking under the box, and the failures meanwhile
// open no box inside its modal loop; once it is closed, the next failure
// opens one again.
TEST(TimerTest, AFailingHandlerHasOneErrorBoxOpenAtATime) {
    using vcl::native::ShownMessages;
    const struct {
        const char* name;
        std::function<void(int tick)> fail;
        std::string firstBox, secondBox;
    } cases[] = {
        {"a framework error", [](int tick) { throw vcl::Exception("Tick " + std::to_string(tick) + " failed"); },
         "Tick 1 failed.", "Tick 7 failed."},
        {"a non-standard one", [](int tick) { throw tick; }, "Unknown error in a timer.", "Unknown error in a timer."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShownMessages().clear();
        vcl::TTimer timer(nullptr);
        int ticks = 0;
        timer.OnTimer = [&](vcl::TObject*) { c.fail(++ticks); };
        timer.SetEnabled(true);
        int open = 0, deepest = 0;
        vcl::native::SetModalLoopHook([&] {
            deepest = std::max(deepest, ++open);
            if (ShownMessages().size() == 1) AdvanceTime(5000ms);  // the first box is read for 5 s
            --open;
        });
        AdvanceTime(1000ms);
        vcl::native::SetModalLoopHook(nullptr);
        EXPECT_EQ(deepest, 1) << "a box opened inside another";
        EXPECT_EQ(ticks, 6) << "the ticks under the open box";
        ASSERT_EQ(ShownMessages().size(), 1u);
        EXPECT_EQ(ShownMessages()[0].text, c.firstBox);
        EXPECT_EQ(ShownMessages()[0].kind, vcl::native::ShownMessage::Error);

        AdvanceTime(1000ms);
        ASSERT_EQ(ShownMessages().size(), 2u);
        EXPECT_EQ(ShownMessages()[1].text, c.secondBox);
    }
    ShownMessages().clear();
}

// The program ends, or the timer is stopped, from inside the box of its own
// failure: nothing ticks after, and nothing touches the timer once it is gone.
TEST(TimerTest, ATimerStoppedOrDestroyedInsideItsErrorBoxStaysQuiet) {
    using vcl::native::ShownMessages;
    const std::function<void(std::unique_ptr<vcl::TTimer>&)> ends[] = {
        [](auto& timer) { timer.reset(); },
        [](auto& timer) { timer->SetEnabled(false); },
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(&end - ends);
        ShownMessages().clear();
        auto timer = std::make_unique<vcl::TTimer>(nullptr);
        int ticks = 0;
        timer->OnTimer = [&](vcl::TObject*) {
            ++ticks;
            throw vcl::Exception("failed");
        };
        timer->SetEnabled(true);
        vcl::native::SetModalLoopHook([&] {
            end(timer);
            AdvanceTime(3000ms);
        });
        AdvanceTime(1000ms);
        vcl::native::SetModalLoopHook(nullptr);
        AdvanceTime(3000ms);
        EXPECT_EQ(ticks, 1);
        EXPECT_EQ(ShownMessages().size(), 1u);
    }
    ShownMessages().clear();
}

}  // namespace
