#include "tests/fuzz/fuzz_form.h"

#include <filesystem>
#include <string>

#include "components/CommPort/native/ScriptedSerialDriver.h"
#include "framework/Forms.h"

namespace fuzzsupport {

namespace {

struct Rig {
    Rig() {
        const std::filesystem::path& folder = ScratchFolder();
        std::filesystem::create_directories(folder / "app");
        vcl::Application->SetTitle("Bathyra");
        vcl::Application->SetExeName((folder / "app").string() + "\\Bathyra.exe");
        vcl::Application->Initialize();
        *vcl::Screen = {1024, 768};
        // The scripted driver would otherwise log every device call for ever.
        serial::scripted::ScriptedSerialDriver::Instance().SetCallLog(false);
        form = new unit1::TForm1(nullptr);
        unit1::Form1 = form;
        form->DoCreate();
    }
    testsupport::HostRecorder host;
    unit1::TForm1* form = nullptr;  // lives as long as the process
};

Rig& TheRig() {
    static Rig* rig = new Rig;
    return *rig;
}

}  // namespace

unit1::TForm1& Form() { return *TheRig().form; }

testsupport::HostRecorder& Host() { return TheRig().host; }

void StartRun() {
    unit1::TForm1& form = Form();
    form.cPort->SetText("1");
    form.cBaud->SetText("4800");
    form.bStart->Click();
    if (!form.CommPort1->Connected()) Fail("the run did not start");
}

}  // namespace fuzzsupport
