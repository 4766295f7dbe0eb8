#pragma once
// A main form without windows, in a fresh working folder, with a recording
// host link and a known screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/Unit1.h"
#include "tests/native/support/host_recorder.h"

namespace testsupport {

class FormFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the main form and runs its creation handler, as the program does.
    unit1::TForm1& CreateForm();
    // Runs the destruction handler and frees the form, as the end of the
    // message loop does.
    void DestroyForm();

    // The settings file as the program names it (AppDir + "\" + IniName);
    // natively the backslash is part of the file name in `dir`'s parent.
    std::string SettingsPath() const;
    void WriteSettings(const std::string& content) const;
    std::string ReadSettings() const;

    std::filesystem::path dir;  // folder of the test's executable
    HostRecorder host;
    unit1::TForm1* form = nullptr;

private:
    std::filesystem::path oldCwd_;
};

}  // namespace testsupport
