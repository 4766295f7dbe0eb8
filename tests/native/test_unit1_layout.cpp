// The main form's stored layout and how it follows a resized window.
#include <gtest/gtest.h>

#include "app/PortText.h"
#include "framework/SysUtils.h"
#include "tests/native/support/form_fixture.h"

using testsupport::FormFixture;

namespace {

using LayoutTest = FormFixture;

TEST_F(LayoutTest, StoredLayout) {
    unit1::TForm1 f(nullptr);
    EXPECT_EQ(f.Bounds(), (vcl::TRect{370, 293, 428, 261}));
    EXPECT_EQ(f.Caption(), "Bathyra");
    EXPECT_EQ(f.FormStyle, vcl::TFormStyle::fsStayOnTop);
    EXPECT_EQ(f.PageControl1->Bounds(), (vcl::TRect{0, 0, 420, 200}));
    EXPECT_EQ(f.Panel1->Bounds(), (vcl::TRect{0, 200, 420, 34}));
    EXPECT_EQ(f.Panel3->Bounds(), (vcl::TRect{0, 0, 412, 172}));
    EXPECT_EQ(f.Edit1->Bounds(), (vcl::TRect{9, 34, 395, 20}));
    EXPECT_EQ(f.PageControl1->ActivePage(), f.TabSheet1);
    EXPECT_EQ(f.Label1->Text(), "       ");
    EXPECT_EQ(f.Label2->Text(), "       ");
    EXPECT_EQ(f.Label6->Bounds(), (vcl::TRect{61, 39, 43, 13}));
    EXPECT_EQ(f.Label5->Bounds(), (vcl::TRect{53, 63, 51, 13}));
    // A left-justified label grows to the right, as the API and Kelmap versions do.
    f.Label1->FitTo(120, 13);
    EXPECT_EQ(f.Label1->Bounds(), (vcl::TRect{13, 63, 120, 13}));

    std::vector<std::string> pages;
    for (auto* page : f.PageControl1->Pages()) pages.push_back(page->Text());
    EXPECT_EQ(pages, (std::vector<std::string>{"Main", "Config", "Raw Data"}));

    // The port, the baud rate and the units are drop-down lists that take
    // typing too; every item offered is a text Start takes.
    EXPECT_EQ(f.cBaud->Items(),
              (std::vector<std::string>{"4800", "9600", "19200", "38400", "57600", "115200", "Auto"}));
    for (const std::string& item : f.cBaud->Items()) EXPECT_EQ(porttext::BaudFromText(item).problem, "") << item;
    EXPECT_EQ(f.cUnits->Items(), (std::vector<std::string>{"m", "ft", "fathoms"}));
    for (const std::string& item : f.cUnits->Items()) EXPECT_TRUE(depthunits::UnitFromText(item)) << item;
    EXPECT_EQ(f.cPort->Items(), std::vector<std::string>{}) << "the ports present are listed at creation";
    for (vcl::TComboBox* field : {f.cPort, f.cBaud, f.cUnits, f.cRecord}) EXPECT_EQ(field->DropDownCount, 8) << field->Name();

    // The baud field comes before the port field although it lies below it.
    std::vector<std::string> config;
    for (auto* c : f.TabSheet2->ControlsInTabOrder())
        if (c->TabStop()) config.push_back(c->Name());
    // The alarm's, the unit's, the offset's and the record folder's fields follow.
    EXPECT_EQ(config, (std::vector<std::string>{"cBaud", "cPort", "cAlarm", "cUnits", "cOffset", "cRecord"}));
    // Each label comes just before the field it names, for screen readers.
    std::vector<std::string> zOrder;
    for (auto* c : f.TabSheet2->ControlsInZOrder()) zOrder.push_back(c->Name());
    EXPECT_EQ(zOrder, (std::vector<std::string>{"Label5", "cBaud", "Label6", "cPort", "Label7", "cAlarm", "Label8",
                                                "Label9", "cUnits", "Label10", "Label11", "cOffset", "Label12",
                                                "Label13", "cRecord"}));
    // The Config page holds every field and label at the window's stored size.
    for (auto* c : f.TabSheet2->ControlsInZOrder()) {
        const vcl::TRect r = c->Bounds();
        EXPECT_LE(r.Left + r.Width, f.TabSheet2->Width()) << c->Name();
        EXPECT_LE(r.Top + r.Height, f.TabSheet2->Height()) << c->Name();
    }
    std::vector<std::string> top;
    for (auto* c : f.ControlsInTabOrder()) top.push_back(c->Name());
    EXPECT_EQ(top, (std::vector<std::string>{"PageControl1", "Panel1"}));

    EXPECT_EQ(f.Edit1->EffectiveFont().Name, "Arial");
    EXPECT_EQ(f.Memo1->EffectiveFont().Name, "Microsoft Sans Serif");
    EXPECT_EQ(f.cPort->EffectiveFont().Name, "MS Sans Serif");
    EXPECT_EQ(f.cPort->EffectiveFont().Height, 11);
}

TEST_F(LayoutTest, PagesAndEditFollowTheWindow) {
    unit1::TForm1 f(nullptr);
    f.SetBounds(370, 293, 528, 361);  // 100 wider and taller
    EXPECT_EQ(f.PageControl1->Bounds(), (vcl::TRect{0, 0, 520, 300}));
    EXPECT_EQ(f.Panel1->Bounds(), (vcl::TRect{0, 300, 520, 34}));
    EXPECT_EQ(f.Memo1->Bounds(), (vcl::TRect{0, 0, 512, 256}));
    EXPECT_EQ(f.LineStatus->Bounds(), (vcl::TRect{0, 256, 512, 16})) << "the status line under the log";
    EXPECT_EQ(f.Edit1->Bounds(), (vcl::TRect{9, 34, 495, 20}));
    EXPECT_EQ(f.cPort->Bounds(), (vcl::TRect{108, 34, 200, 21})) << "config edits keep their place";
    EXPECT_EQ(f.bStart->Bounds(), (vcl::TRect{136, 5, 75, 25}));
}

// The stored layout is at 96 pixels per inch; on a denser screen every place
// and font grows by the same factor before the window is made, while the
// settings file's position stays in screen pixels.
TEST_F(LayoutTest, ScaledToTheScreensDensity) {
    for (int dpi : {96, 120, 144, 192}) {
        SCOPED_TRACE(::testing::Message() << dpi << " pixels per inch");
        vcl::Screen->PixelsPerInch = dpi;
        WriteSettings("[System]\r\nLeft=200\r\nTop=150\r\n");
        unit1::TForm1& f = CreateForm();
        auto s = [dpi](int v) { return vcl::MulDiv(v, dpi, 96); };
        auto scaled = [&](vcl::TRect r) { return vcl::TRect{s(r.Left), s(r.Top), s(r.Width), s(r.Height)}; };

        EXPECT_EQ(f.PixelsPerInch(), dpi);
        EXPECT_EQ(f.Bounds(), (vcl::TRect{200, 150, s(428), s(261)}));
        for (auto [control, stored] : {std::pair<vcl::TControl*, vcl::TRect>{f.cPort, {108, 34, 200, 21}},
                                       {f.cBaud, {108, 59, 70, 21}},
                                       {f.cAlarm, {108, 84, 51, 21}},
                                       {f.cUnits, {108, 109, 51, 21}},
                                       {f.cOffset, {266, 59, 51, 21}},
                                       {f.cRecord, {108, 134, 296, 21}},
                                       {f.bStart, {136, 5, 75, 25}},
                                       {f.bStop, {220, 5, 75, 25}},
                                       {f.Label3, {43, 91, 316, 52}}}) {
            SCOPED_TRACE(control->Name());
            EXPECT_EQ(control->Bounds(), scaled(stored));
        }
        EXPECT_EQ(f.Label1->Left(), s(13));
        EXPECT_EQ(f.Label2->Top(), s(63));
        // The Config labels end the scaled 4 pixels short of their edits,
        // whatever width the scaled font gives their texts.
        for (auto [label, edit] : {std::pair<vcl::TLabel*, vcl::TControl*>{f.Label6, f.cPort},
                                   {f.Label5, f.cBaud},
                                   {f.Label7, f.cAlarm},
                                   {f.Label9, f.cUnits},
                                   {f.Label11, f.cOffset},
                                   {f.Label13, f.cRecord}}) {
            SCOPED_TRACE(label->Name());
            EXPECT_EQ(edit->Left() - (label->Left() + label->Width()), s(4));
            const int right = label->Left() + label->Width();
            label->FitTo(label->Width() + 7, label->Height());
            EXPECT_EQ(label->Left() + label->Width(), right);
        }
        EXPECT_EQ(f.Label6->Top(), s(39));
        EXPECT_EQ(f.Label5->Top(), s(63));
        EXPECT_EQ(f.cPort->EffectiveFont().Height, s(11));
        EXPECT_EQ(f.Edit1->EffectiveFont().Height, s(9));
        EXPECT_EQ(f.Memo1->EffectiveFont().Height, s(9));

        // The aligned controls tile the client area without a gap.
        EXPECT_EQ(f.Panel1->Bounds(), (vcl::TRect{0, f.ClientHeight() - s(34), f.ClientWidth(), s(34)}));
        EXPECT_EQ(f.PageControl1->Bounds(), (vcl::TRect{0, 0, f.ClientWidth(), f.ClientHeight() - s(34)}));
        EXPECT_EQ(f.Memo1->Bounds().Width, f.TabSheet3->Width());
        // Edit1 keeps its scaled distance to the right edge, also when the window grows.
        EXPECT_EQ(f.Edit1->Left(), s(9));
        EXPECT_EQ(f.Panel3->Width() - f.Edit1->Left() - f.Edit1->Width(), s(8));
        const int width = f.Edit1->Width();
        f.SetBounds(f.Left(), f.Top(), f.Width() + 100, f.Height());
        EXPECT_EQ(f.Edit1->Width(), width + 100);

        // Once only: the pixels are now the screen's.
        const vcl::TRect before = f.Bounds();
        f.ScaleToScreen();
        f.HandleNeeded();
        EXPECT_EQ(f.Bounds(), before);
        EXPECT_EQ(f.cPort->EffectiveFont().Height, s(11));
        DestroyForm();
    }
}

}  // namespace
