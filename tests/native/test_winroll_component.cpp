// The roller's properties and the order of its steps on the owner window,
// through the windowless layer's record of what it did.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "components/WinRoll/WinRoll.h"
#include "components/WinRoll/native/RollerSteps.h"

namespace {

using winroll::TRollerMode;
using winroll::TWinRoller;

// Notes the owner's width each time the form resizes its window.
class WidthRecorder : public vcl::ControlPeer {
public:
    explicit WidthRecorder(vcl::TControl& control) : control_(control) {}
    void TextChanged() override {}
    void BoundsChanged() override {
        winroll::native::RollerSteps().push_back("width " + std::to_string(control_.Width()));
    }

private:
    vcl::TControl& control_;
};

class RollerTest : public ::testing::Test {
protected:
    void SetUp() override {
        winroll::native::NativeCaptionMetrics() = {};  // caption 19, dialog frame 3: strip 25
        form.SetBounds(370, 293, 428, 261);
        form.AttachPeer(std::make_unique<WidthRecorder>(form));
        roller = new TWinRoller(&form);
        roller->SetEnabled(true);
        roller->OnRoller = [this](vcl::TObject* sender, TRollerMode mode) {
            EXPECT_EQ(sender, roller);
            Steps().push_back(mode == TRollerMode::rmRolled ? "event rolled" : "event unrolled");
        };
        Steps().clear();
    }
    void TearDown() override { Steps().clear(); }

    static std::vector<std::string>& Steps() { return winroll::native::RollerSteps(); }
    using Trace = std::vector<std::string>;

    vcl::TForm form{nullptr};
    TWinRoller* roller = nullptr;  // the form's
};

TEST_F(RollerTest, RollUpAndDownInOrder) {
    roller->SetRoller(true);
    EXPECT_TRUE(roller->Roller());
    EXPECT_EQ(Steps(), (Trace{"region 428 25", "event rolled", "paint"}));
    Steps().clear();
    roller->SetRoller(false);
    EXPECT_FALSE(roller->Roller());
    EXPECT_EQ(Steps(),
              (Trace{"region above 428 -261", "no region", "event unrolled", "width 427", "width 428", "paint"}));
    EXPECT_EQ(form.Width(), 428);
}

TEST_F(RollerTest, RollerUnchangedWhileDisabledOrSetToItsValue) {
    roller->SetRoller(false);
    EXPECT_EQ(Steps(), Trace{});
    roller->SetEnabled(false);
    EXPECT_EQ(Steps(), Trace{"paint"});
    Steps().clear();
    roller->SetRoller(true);
    EXPECT_FALSE(roller->Roller());
    EXPECT_EQ(Steps(), Trace{});
    roller->SetEnabled(false);  // no change, no repaint
    EXPECT_EQ(Steps(), Trace{});
}

TEST_F(RollerTest, RemainHeightChangesTheStripAtOnceOnlyWhenRolledUp) {
    roller->SetRemainHeight(5);
    EXPECT_EQ(Steps(), Trace{});
    roller->SetRoller(true);
    EXPECT_EQ(Steps().front(), "region 428 30");
    Steps().clear();
    roller->SetRemainHeight(-4);  // a negative remainder shortens the strip
    EXPECT_EQ(Steps(), Trace{"region 428 21"});
}

TEST_F(RollerTest, VisibleRepaintsOnlyWhenShown) {
    roller->SetVisible(false);
    EXPECT_EQ(Steps(), Trace{});
    roller->SetVisible(true);
    EXPECT_EQ(Steps(), Trace{"paint"});
}

TEST_F(RollerTest, ButtonFollowsTheSystemsMinimiseButtonWhereTheCaptionHasOne) {
    // The metrics' place is 428 - 77 = 351; the system's button is elsewhere.
    winroll::native::NativeMinimizeButton() = winroll::RollerRect{-140, 2, -100, 24};
    using vcl::TBorderIcon;
    using vcl::TBorderStyle;
    struct Case {
        const char* name;
        TBorderStyle style;
        vcl::TBorderIcons icons;
        bool beside;
    } cases[] = {
        {"sizeable with both boxes",
         TBorderStyle::bsSizeable,
         {TBorderIcon::biSystemMenu, TBorderIcon::biMinimize},
         true},
        {"single with both boxes", TBorderStyle::bsSingle, {TBorderIcon::biSystemMenu, TBorderIcon::biMaximize}, true},
        {"dialog: no boxes drawn", TBorderStyle::bsDialog, {TBorderIcon::biSystemMenu, TBorderIcon::biMinimize}, false},
        {"no system menu: no boxes", TBorderStyle::bsSizeable, {TBorderIcon::biMinimize}, false},
    };
    for (const Case& c : cases) {
        form.BorderStyle = c.style;
        form.BorderIcons = c.icons;
        roller->SetVisible(false);  // recomputes the button
        roller->SetVisible(true);
        const winroll::RollerRect b = roller->ButtonRect();
        EXPECT_EQ(b.Right == -140 && b.Top == 2 && b.Bottom == 24, c.beside) << c.name;
    }
    winroll::native::NativeMinimizeButton().reset();
}

TEST_F(RollerTest, ASecondHookIsRefusedAndAFailedOneReported) {
    vcl::TMessage rehook{winroll::WM_ROLLERREHOOK, 0, reinterpret_cast<std::intptr_t>(roller), 0};
    vcl::Application->RunMainWindowHooks(rehook);
    EXPECT_EQ(Steps(), Trace{}) << "hooked already";

    // A refused roller is taken off the form and the application again
    // (AddressSanitizer would see it freed twice, or reached after its end).
    winroll::native::NativeHookFails() = true;
    try {
        new TWinRoller(&form);
        ADD_FAILURE() << "no error for a hook the system refused";
    } catch (const winroll::EOwnerError& error) {
        EXPECT_STREQ(error.what(), "The owner's window could not be hooked");
    }
    winroll::native::NativeHookFails() = false;
    vcl::TMessage any{winroll::WM_ROLLERREHOOK, 0, 0, 0};
    EXPECT_FALSE(vcl::Application->RunMainWindowHooks(any));
}

TEST(RollerOwner, MainFormCarriesAnEnabledRoller) {
    unit1::TForm1 form(nullptr);
    ASSERT_NE(form.WinRoller1, nullptr);
    EXPECT_EQ(form.WinRoller1->Owner(), &form);
    EXPECT_TRUE(form.WinRoller1->Enabled());
    EXPECT_EQ(form.WinRoller1->RemainHeight(), 0);
    EXPECT_FALSE(form.WinRoller1->Roller());
    EXPECT_TRUE(form.WinRoller1->Visible());
}

TEST(RollerOwner, OwnerThatIsNoFormIsRefusedAndNothingIsLeft) {
    vcl::TComponent owner(nullptr);
    try {
        new TWinRoller(&owner);
        FAIL() << "no error for a component owner";
    } catch (const winroll::EOwnerError& error) {
        EXPECT_STREQ(error.what(), "Class of the owner is not a TForm!");
    }
    // A hook left behind would reach the freed roller here (AddressSanitizer).
    vcl::TMessage message{winroll::WM_ROLLERREHOOK, 0, 0, 0};
    EXPECT_FALSE(vcl::Application->RunMainWindowHooks(message));
}

}  // namespace
