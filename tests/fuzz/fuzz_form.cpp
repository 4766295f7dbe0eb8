#include "tests/fuzz/fuzz_form.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "components/CommPort/native/ScriptedSerialDriver.h"
#include "framework/Forms.h"

namespace fuzzsupport {

namespace {

std::filesystem::path folder;

void RemoveFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

struct Rig {
    Rig() {
        std::string name = (std::filesystem::temp_directory_path() / "bathyra-fuzz-XXXXXX").string();
        if (!mkdtemp(name.data())) Fail("no working folder");
        folder = name;
        std::atexit(RemoveFolder);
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

void Fail(const char* what) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzzsupport
