// The framework's main-thread timer on the tests' clock: ticks once per
// interval passed, only while enabled, never inside its own handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "framework/Timer.h"
#include "framework/native/NativeClock.h"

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

}  // namespace
