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

// Tells each change, reading nothing: a window that shows its text later.
class CountingPeer : public vcl::ControlPeer {
public:
    void TextChanged() override { ++told; }
    void BoundsChanged() override {}
    int told = 0;
};

class LetterMaker : public vcl::TextMaker {
public:
    void MakeText(std::string& text) const override {
        ++made;
        text.assign(letters);
    }
    std::string letters;
    mutable int made = 0;
};

// A text left to a maker is made once, when read, from what the maker holds
// then; the window is told once while it waits; a SetText or the user's
// typing in the meantime replaces it, even with the text kept before.
TEST(ControlText, AMadeTextIsMadeWhenReadAndReplacedByWhatIsSetBeforeThat) {
    vcl::TEdit edit(nullptr);
    auto owned = std::make_unique<CountingPeer>();
    CountingPeer& peer = *owned;
    edit.AttachPeer(std::move(owned));
    LetterMaker maker;

    edit.SetText("kept");
    maker.letters = "first";
    edit.SetTextMaker(maker);
    maker.letters = "latest";
    edit.SetTextMaker(maker);
    EXPECT_EQ(peer.told, 2) << "once for the text, once for the waiting maker";
    EXPECT_EQ(maker.made, 0);
    EXPECT_EQ(edit.Text(), "latest");
    EXPECT_EQ(edit.Text(), "latest");
    EXPECT_EQ(maker.made, 1);

    edit.SetTextMaker(maker);
    EXPECT_EQ(peer.told, 3) << "the text was read: a new maker is a change again";
    edit.SetText("latest");
    EXPECT_EQ(peer.told, 4) << "what the maker would make is not known";
    EXPECT_EQ(edit.Text(), "latest");
    EXPECT_EQ(maker.made, 1);

    maker.letters = "never";
    edit.SetTextMaker(maker);
    edit.TextFromUser("typed");
    EXPECT_EQ(edit.Text(), "typed");
    EXPECT_EQ(maker.made, 1);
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

// Stands in for a combo box window, whose list and edit are one control:
// refilling the list empties the edit and reports that as a change, after
// which the peer puts the model's text back; typing and picking are reported.
class ComboWindowPeer : public vcl::ControlPeer {
public:
    explicit ComboWindowPeer(vcl::TComboBox& combo) : combo_(combo) {}
    void TextChanged() override { shown = combo_.Text(); }
    void BoundsChanged() override {}
    void ItemsChanged() override {
        ++refills;
        list = combo_.Items();
        shown.clear();
        combo_.TextFromUser(shown);
        shown = combo_.Text();
        combo_.TextFromUser(shown);
    }
    void Type(const std::string& text) {
        shown = text;
        combo_.TextFromUser(text);
    }
    std::string shown;
    std::vector<std::string> list;
    int refills = 0;

private:
    vcl::TComboBox& combo_;
};

TEST(ControlText, AComboBoxsItemsNeverChangeItsTextTypedOrPicked) {
    vcl::TComboBox combo(nullptr);
    EXPECT_EQ(combo.DropDownCount, 8);
    combo.SetText("1");
    combo.SetItems({"COM1", "COM8  USB-SERIAL CH340"});
    EXPECT_EQ(combo.Text(), "1") << "without a window";

    auto owned = std::make_unique<ComboWindowPeer>(combo);
    ComboWindowPeer& peer = *owned;
    combo.AttachPeer(std::move(owned));
    int opened = 0;
    combo.OnDropDown = [&](vcl::TObject* sender) {
        EXPECT_EQ(sender, &combo);
        ++opened;
        combo.SetItems({"COM1", "COM3", "COM8  USB-SERIAL CH340"});
    };

    peer.Type("COM");
    combo.DropDown();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(peer.list, (std::vector<std::string>{"COM1", "COM3", "COM8  USB-SERIAL CH340"}));
    EXPECT_EQ(combo.Text(), "COM");
    EXPECT_EQ(peer.shown, "COM");

    peer.Type(combo.Items()[2]);
    combo.SetItems({"COM1", "COM8  USB-SERIAL CH340"});
    EXPECT_EQ(combo.Text(), "COM8  USB-SERIAL CH340");
    EXPECT_EQ(combo.Items(), peer.list);
    // The same items again leave the window alone: nothing flickers.
    const int refills = peer.refills;
    combo.SetItems({"COM1", "COM8  USB-SERIAL CH340"});
    EXPECT_EQ(peer.refills, refills);

    combo.SetText("9600");
    EXPECT_EQ(combo.Text(), "9600");
    EXPECT_EQ(peer.shown, "9600");
    combo.SetItems({});
    EXPECT_EQ(combo.Text(), "9600");
}
