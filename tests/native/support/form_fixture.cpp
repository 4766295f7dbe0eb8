#include "tests/native/support/form_fixture.h"

#include <fstream>
#include <sstream>

#include "components/CommPort/native/ScriptedPorts.h"
#include "framework/Forms.h"
#include "framework/Synchronize.h"
#include "framework/native/NativeUi.h"

namespace testsupport {

void FormFixture::SetUp() {
    namespace fs = std::filesystem;
    oldCwd_ = fs::current_path();
    dir = fs::temp_directory_path() / ("bathyra-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "app");
    fs::current_path(dir);
    vcl::Application->SetTitle("Bathyra");
    vcl::Application->SetExeName((dir / "app").string() + "\\Bathyra.exe");
    vcl::Application->Initialize();
    *vcl::Screen = {1024, 768};
    vcl::native::ShownMessages().clear();
    vcl::native::SetProcessMessagesHook(nullptr);
    vcl::native::SetModalLoopHook(nullptr);
    commport::scripted::SetPortsPresent({});
    unit1::AppDir.clear();
    unit1::IniName.clear();
    unit1::RxLine.clear();
    unit1::Processing = false;
}

void FormFixture::TearDown() {
    if (form) DestroyForm();
    vcl::native::SetProcessMessagesHook(nullptr);
    std::filesystem::current_path(oldCwd_);
    std::filesystem::remove_all(dir);
}

unit1::TForm1& FormFixture::CreateForm() {
    vcl::Application->CreateForm(unit1::Form1);
    form = unit1::Form1;
    return *form;
}

void FormFixture::DestroyForm() {
    vcl::Application->DestroyMainForm();
    form = nullptr;
    unit1::Form1 = nullptr;
}

std::string FormFixture::SettingsPath() const { return (dir / "app").string() + "\\Bathyra.ini"; }

void FormFixture::WriteSettings(const std::string& content) const {
    std::ofstream(SettingsPath(), std::ios::binary) << content;
}

std::string FormFixture::ReadSettings() const {
    std::ifstream in(SettingsPath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace testsupport
