// A control's text against what its window reports back: the window's own
// echo of a text set by the program does not replace it, the user's typing does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/Controls.h"
#include "framework/ShownText.h"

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

// What a window is handed: every byte but NUL as it is, NUL as the stand-in,
// and nothing after a NUL lost; a batch of lines continues the ones shown.
TEST(ControlText, TextForAWindowKeepsEverythingAfterANul) {
    std::string every;
    for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
    EXPECT_EQ(vcl::ShownText(every), every);
    EXPECT_EQ(vcl::ShownText("\0"s), "?");
    EXPECT_EQ(vcl::ShownText("$SDDBT,\0\0,f,1.5,M"s), "$SDDBT,??,f,1.5,M");

    const std::vector<std::string> lines{"first", "$SDDPT,4.5\0,0.3"s, "", "after"};
    struct Case {
        int first;
        std::string text;
    } cases[] = {
        {0, "first\r\n$SDDPT,4.5?,0.3\r\n\r\nafter"},
        {1, "\r\n$SDDPT,4.5?,0.3\r\n\r\nafter"},
        {3, "\r\nafter"},
        {4, ""},
    };
    for (const Case& c : cases) {
        const std::string text =
            vcl::ShownLines(c.first, int(lines.size()), [&lines](int i) { return std::string_view(lines[i]); });
        EXPECT_EQ(text, c.text) << "from line " << c.first;
        EXPECT_EQ(std::string(text.c_str()), text) << "from line " << c.first << ": a C string would cut it";
    }
}

// Received text: a character for every byte, the same on every system, and
// none that a shaping engine may take for an accent without its letter.
TEST(ControlText, ReceivedTextShowsEveryByteAsOnePrintableAsciiCharacter) {
    using vcl::TextOrigin;
    std::string every;
    for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
    const std::string shown = vcl::ShownText(every, TextOrigin::Received);
    ASSERT_EQ(shown.size(), every.size());
    for (int b = 0; b < 256; ++b) {
        const bool printable = b >= 0x20 && b <= 0x7E;
        EXPECT_EQ(shown[std::size_t(b)], printable ? char(b) : vcl::kNulStandIn) << "byte " << b;
    }
    EXPECT_EQ(vcl::ShownLines(
                  0, 2, [](int i) { return i == 0 ? std::string_view("\x88\x98$SD") : std::string_view("\t\xe9"); },
                  TextOrigin::Received),
              "??$SD\r\n??")
        << "the line breaks between lines stay";
}

}  // namespace
