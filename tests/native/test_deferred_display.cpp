// Window texts shown later: at the message loop's idle moment or on the
// display timer's tick, whichever comes first. What a display lets escape on
// the timer's tick reaches the framework's error box, and the displays
// waiting with it are shown all the same.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "framework/Classes.h"
#include "framework/DeferredDisplay.h"
#include "framework/native/NativeClock.h"
#include "framework/native/NativeUi.h"

namespace {

using namespace std::chrono_literals;
using vcl::native::AdvanceTime;
using vcl::native::ShownMessages;

constexpr std::chrono::milliseconds kDelay{vcl::kMaxDelayMs};

struct Display : vcl::DeferredDisplay {
    explicit Display(std::function<void()> fail = {}) : fail(std::move(fail)) {}
    ~Display() { vcl::Forget(*this); }
    void Show() override {
        ++shown;
        if (fail) fail();
    }
    std::function<void()> fail;
    int shown = 0;
};

TEST(DeferredDisplayTest, ShownOnceAtTheIdleMomentOrWithinTheDelay) {
    Display display;
    vcl::ShowLater(display);
    vcl::ShowLater(display);
    AdvanceTime(kDelay - 1ms);
    EXPECT_EQ(display.shown, 0);
    AdvanceTime(1ms);
    EXPECT_EQ(display.shown, 1) << "twice asked, once shown";
    AdvanceTime(1000ms);
    EXPECT_EQ(display.shown, 1) << "nothing waiting, nothing shown";

    vcl::ShowLater(display);
    vcl::ShowPendingDisplays();
    EXPECT_EQ(display.shown, 2);
    AdvanceTime(1000ms);
    EXPECT_EQ(display.shown, 2);

    {
        Display gone;
        vcl::ShowLater(gone);
    }
    AdvanceTime(kDelay);  // a forgotten display is not touched (ASan)
}

TEST(DeferredDisplayTest, AFailureOnTheTimersTickIsShownAndTheOthersStillShow) {
    const struct {
        const char* name;
        std::function<void()> fail;
        std::string box;
    } cases[] = {
        {"a framework error", [] { throw vcl::Exception("No room for the text"); }, "No room for the text."},
        {"a non-standard one", [] { throw 42; }, "Unknown error in a timer."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShownMessages().clear();
        Display before, failing(c.fail), after;
        for (Display* display : {&before, &failing, &after}) vcl::ShowLater(*display);
        AdvanceTime(kDelay);
        EXPECT_EQ(before.shown, 1);
        EXPECT_EQ(failing.shown, 1);
        EXPECT_EQ(after.shown, 1);
        ASSERT_EQ(ShownMessages().size(), 1u);
        EXPECT_EQ(ShownMessages()[0].text, c.box);

        // The timer still serves the displays.
        failing.fail = nullptr;
        vcl::ShowLater(failing);
        AdvanceTime(kDelay);
        EXPECT_EQ(failing.shown, 2);
        EXPECT_EQ(ShownMessages().size(), 1u);
    }
    ShownMessages().clear();
}

}  // namespace
