// A control's text against what its window reports back: the window's own
// echo of a text set by the program does not replace it, the user's typing does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/Controls.h"

namespace {

using namespace std::string_literals;

// Stands in for an edit window: it keeps text only up to a NUL byte and
// reports every change of its text to the control, as EN_CHANGE does.
class EchoingPeer : public vcl::ControlPeer {
public:
    explicit EchoingPeer(vcl::TControl& control) : control_(control) {}
    void TextChanged() override {
        shown = std::string(control_.Text().c_str());
        control_.TextFromUser(shown);
    }
    void BoundsChanged() override {}
    void Type(const std::string& text) {
        shown = text;
        control_.TextFromUser(text);
    }
    std::string shown;

private:
    vcl::TControl& control_;
};

TEST(ControlText, TheWindowsEchoOfASetTextKeepsTheTextWholeTypingReplacesIt) {
    vcl::TEdit edit(nullptr);
    auto owned = std::make_unique<EchoingPeer>(edit);
    EchoingPeer& peer = *owned;
    edit.AttachPeer(std::move(owned));

    const std::string line = "$SDDPT,4.5\0,0.3"s;
    edit.SetText(line);
    EXPECT_EQ(edit.Text(), line);
    EXPECT_EQ(peer.shown, "$SDDPT,4.5");

    peer.Type("typed");
    EXPECT_EQ(edit.Text(), "typed");
    edit.SetText("\0"s);
    EXPECT_EQ(edit.Text(), "\0"s);
    EXPECT_EQ(peer.shown, "");
    peer.Type("again");
    EXPECT_EQ(edit.Text(), "again");
}

}  // namespace
