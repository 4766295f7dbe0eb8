// Start-up and shut-down of the main form: settings file, window position,
// host calls of shut-down and the framework's error boxes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/Forms.h"
#include "framework/native/NativeClock.h"
#include "framework/native/NativeUi.h"
#include "tests/native/support/form_fixture.h"

using testsupport::FormFixture;
using testsupport::HostCall;
using vcl::native::ShownMessage;
using vcl::native::ShownMessages;

namespace {

using SettingsTest = FormFixture;

const std::vector<HostCall> kShutDownCalls = {{"kelAPIsetTimeout", "200"}, {"kelDepthOff", ""}, {"kelSetDepth", "0"}};

TEST_F(SettingsTest, FirstRunUsesDefaultsAndCreatesTheFileOnClose) {
    auto& f = CreateForm();
    EXPECT_EQ(f.Caption(), "Bathyra 2.01");
    EXPECT_EQ(f.Left(), 100);
    EXPECT_EQ(f.Top(), 100);
    EXPECT_EQ(f.cPort->Text(), "1");
    EXPECT_EQ(f.cBaud->Text(), "4800");
    EXPECT_EQ(unit1::AppDir, (dir / "app").string());
    EXPECT_EQ(unit1::IniName, "Bathyra.ini");
    EXPECT_TRUE(host.calls.empty()) << "creation must not call the host";

    DestroyForm();
    EXPECT_EQ(host.calls, kShutDownCalls);
    EXPECT_EQ(ReadSettings(),
              "[System]\r\nLeft=100\r\nTop=100\r\nBaud Rate=4800\r\nCom Port=1\r\nStale Seconds=10\r\n");
    EXPECT_TRUE(ShownMessages().empty());
}

TEST_F(SettingsTest, StoredSettingsAreRestoredAndWrittenBackVerbatim) {
    WriteSettings("[system]\r\ntop=120\r\nLEFT=250\r\nCom Port=3\r\nBaud Rate=9600\r\n");
    auto& f = CreateForm();
    EXPECT_EQ(f.Left(), 250);
    EXPECT_EQ(f.Top(), 120);
    EXPECT_EQ(f.cPort->Text(), "3");
    EXPECT_EQ(f.cBaud->Text(), "9600");

    // Texts are kept as typed: a port's name is not turned into its number,
    // and a text Start refuses is not dropped.
    f.cPort->TextFromUser("COM3");
    f.cBaud->TextFromUser("");
    f.SetBounds(300, 310, f.Width(), f.Height());
    DestroyForm();
    const std::string saved = ReadSettings();
    EXPECT_NE(saved.find("LEFT=300\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("top=310\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Com Port=COM3\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Baud Rate=\r\n"), std::string::npos) << saved;
}

struct ClampCase {
    const char* left;
    const char* top;
    int expectedLeft;
    int expectedTop;
};

class ClampTest : public FormFixture, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(ClampTest, PositionIsClampedAgainstThePrimaryDisplay) {
    *vcl::Screen = {1024, 768};
    const ClampCase& c = GetParam();
    WriteSettings(std::string("[System]\r\nLeft=") + c.left + "\r\nTop=" + c.top + "\r\n");
    auto& f = CreateForm();
    EXPECT_EQ(f.Left(), c.expectedLeft);
    EXPECT_EQ(f.Top(), c.expectedTop);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClampTest,
                         ::testing::Values(ClampCase{"-20", "-1", 0, 0}, ClampCase{"1024", "768", 1024, 768},
                                           ClampCase{"1025", "769", 100, 100}, ClampCase{"0", "0", 0, 0},
                                           ClampCase{" 500", "+40", 500, 40}, ClampCase{"$10", "0x20", 16, 32}));

struct BadPositionCase {
    const char* settings;
    const char* message;
};

class BadPositionTest : public FormFixture, public ::testing::WithParamInterface<BadPositionCase> {};

TEST_P(BadPositionTest, ShowsTheErrorAndSkipsTheRestOfCreation) {
    WriteSettings(std::string("[System]\r\n") + GetParam().settings + "Baud Rate=9600\r\nCom Port=2\r\n");
    auto& f = CreateForm();
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(ShownMessages()[0].kind, ShownMessage::Error);
    EXPECT_EQ(ShownMessages()[0].text, GetParam().message);
    EXPECT_EQ(ShownMessages()[0].caption, "Bathyra");
    EXPECT_EQ(f.Left(), 370);
    EXPECT_EQ(f.Top(), 293);
    EXPECT_EQ(f.cBaud->Text(), "4800");
    EXPECT_EQ(f.cPort->Text(), "1");
    EXPECT_EQ(f.Caption(), "Bathyra 2.01");
    EXPECT_EQ(unit1::IniName, "Bathyra.ini");

    // The next shut-down writes valid values over the bad ones.
    DestroyForm();
    const std::string saved = ReadSettings();
    EXPECT_NE(saved.find("Left=370\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Top=293\r\n"), std::string::npos) << saved;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadPositionTest,
    ::testing::Values(BadPositionCase{"Left=abc\r\nTop=50\r\n", "'abc' is not a valid integer value."},
                      BadPositionCase{"Left=10\r\nTop=\r\n", "'' is not a valid integer value."},
                      BadPositionCase{"Left=99999999999\r\n", "'99999999999' is not a valid integer value."}));

TEST_F(SettingsTest, UnwritableSettingsFileIsReportedAfterTheHostCalls) {
    CreateForm();
    std::filesystem::create_directory(SettingsPath());  // a folder where the file should be
    DestroyForm();
    EXPECT_EQ(host.calls, kShutDownCalls);
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(ShownMessages()[0].kind, ShownMessage::Error);
    EXPECT_EQ(ShownMessages()[0].text, "Unable to write to " + SettingsPath() + ".");
}

// The session's end may end the process as soon as the system has been
// answered: there every key is still tried, and no failure opens a box that
// would hold the end up. A window's close shows the first failure and skips
// the keys after it.
TEST_F(SettingsTest, AtTheSessionsEndEveryKeyIsTriedAndNothingIsShown) {
    const std::string unstorable = "48\n00";  // a value the file cannot hold
    const struct {
        const char* name;
        bool sessionEnds;
        std::function<void(unit1::TForm1&)> fault;
        std::string saved;
        std::vector<std::string> boxes;
    } cases[] = {
        {"one key fails at the session's end",
         true,
         [&](auto& f) { f.cBaud->SetText(unstorable); },
         "[System]\r\nLeft=100\r\nTop=100\r\nCom Port=1\r\nStale Seconds=10\r\n",
         {}},
        {"one key fails on a close",
         false,
         [&](auto& f) { f.cBaud->SetText(unstorable); },
         "[System]\r\nLeft=100\r\nTop=100\r\n",
         {"Unable to write to " + SettingsPath() + "."}},
        {"no key can be written at the session's end",
         true,
         [this](auto&) { std::filesystem::create_directory(SettingsPath()); },
         "",
         {}},
        {"the handler fails after the keys at the session's end",
         true,
         [](auto& f) {
             f.OnDestroy = [destroy = f.OnDestroy](vcl::TObject* sender) {
                 destroy(sender);
                 throw vcl::Exception("Late failure");
             };
         },
         "[System]\r\nLeft=100\r\nTop=100\r\nBaud Rate=4800\r\nCom Port=1\r\nStale Seconds=10\r\n",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(SettingsPath());
        ShownMessages().clear();
        host.calls.clear();
        auto& f = CreateForm();
        c.fault(f);
        if (c.sessionEnds) {
            vcl::Application->EndSession();
            EXPECT_TRUE(vcl::Application->Terminated());
            vcl::Application->ClearTerminated();
        }
        DestroyForm();
        EXPECT_EQ(host.calls, kShutDownCalls);
        if (!std::filesystem::is_directory(SettingsPath())) {
            EXPECT_EQ(ReadSettings(), c.saved);
        }
        std::vector<std::string> boxes;
        for (const auto& box : ShownMessages()) boxes.push_back(box.text);
        EXPECT_EQ(boxes, c.boxes);
        std::filesystem::remove(SettingsPath());
    }
}

// The session ends while a timer's error box is open: the shut-down runs
// inside the box's modal loop, writes every key and shows nothing, and the
// timer's failures meanwhile open no box on top of the open one.
TEST_F(SettingsTest, TheSessionEndsInsideATimersErrorBox) {
    using namespace std::chrono_literals;
    auto& f = CreateForm();
    f.StaleTimer->OnTimer = [](vcl::TObject*) { throw vcl::Exception("Tick failed"); };
    int ended = 0;
    vcl::native::SetModalLoopHook([&] {
        if (ended++) return;
        vcl::Application->EndSession();
        vcl::native::AdvanceTime(3000ms);
    });
    vcl::native::AdvanceTime(1000ms);
    vcl::native::SetModalLoopHook(nullptr);
    EXPECT_TRUE(vcl::Application->Terminated());
    vcl::Application->ClearTerminated();
    EXPECT_EQ(host.calls, kShutDownCalls);
    EXPECT_EQ(ReadSettings(),
              "[System]\r\nLeft=100\r\nTop=100\r\nBaud Rate=4800\r\nCom Port=1\r\nStale Seconds=10\r\n");
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(ShownMessages()[0].text, "Tick failed.");
    DestroyForm();
    EXPECT_EQ(host.calls, kShutDownCalls) << "the shut-down ran once";
}

TEST_F(SettingsTest, ExecutableInADriveRoot) {
    vcl::Application->SetExeName("C:\\Bathyra.exe");
    CreateForm();
    EXPECT_EQ(unit1::AppDir, "C:");
    DestroyForm();
    // Natively the drive letter is part of a file name in the working folder.
    EXPECT_TRUE(std::filesystem::exists(dir / "C:\\Bathyra.ini"));
}

TEST_F(SettingsTest, AppDirRules) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Program Files\\Bathyra\\Bathyra.exe", "C:\\Program Files\\Bathyra"},
        {"C:\\Bathyra.exe", "C:"},
        {"\\\\server\\share\\Bathyra.exe", "\\\\server\\share"},
        {"C:Bathyra.exe", "C:"},
    };
    for (auto [exe, expected] : cases) {
        vcl::Application->SetExeName(exe);
        EXPECT_EQ(unit1::GetAppDir(), expected) << exe;
    }
}

}  // namespace
