// Start-up and shut-down of the main form: the settings file and the window position.
#include "app/PortText.h"
#include "app/Unit1.h"
#include "framework/Forms.h"
#include "framework/IniFiles.h"
#include "framework/SysUtils.h"

namespace unit1 {

namespace {
constexpr const char* kSection = "System";
constexpr const char* kStaleSecondsKey = "Stale Seconds";
// A position beyond the display's edge falls back here, whatever default was asked for.
constexpr int kOffScreenFallback = 100;

vcl::TIniFile SettingsFile() { return vcl::TIniFile(AppDir + "\\" + IniName); }

// A port picked from the list is kept by its number, without the device's
// name, which is the list's to show; a typed text is kept as typed.
std::string StoredPortText(const std::string& text) {
    const porttext::Port port = porttext::PortFromText(text);
    return port.picked ? vcl::IntToStr(port.number + 1) : text;
}
}  // namespace

std::string GetAppDir() {
    const std::string& exe = vcl::Application->ExeName();
    const auto cut = exe.find_last_of("\\:");
    std::string dir = cut == std::string::npos ? std::string() : exe.substr(0, cut + 1);
    if (!dir.empty() && dir.back() == '\\') dir.pop_back();
    return dir;
}

std::string IniReadString(const std::string& section, const std::string& key, const std::string& defaultValue) {
    return SettingsFile().ReadString(section, key, defaultValue);
}

void IniWriteString(const std::string& section, const std::string& key, const std::string& value) {
    try {
        SettingsFile().WriteString(section, key, value);
    } catch (const vcl::EIniFileException&) {
        // At the session's end a failure is dropped, so that every key is
        // still tried: nothing may hold up the end, and no one reads a box.
        if (!vcl::Application->EndingSession()) throw;
    }
}

bool SettingPresent(const std::string& section, const std::string& key) {
    return IniReadString(section, key, "\n") != "\n";
}

void TForm1::LoadFormPos(const std::string& section, int defaultLeft, int defaultTop) {
    // Both texts are converted before either is applied, so a bad one moves nothing.
    int left = vcl::StrToInt(IniReadString(section, "Left", vcl::IntToStr(defaultLeft)));
    int top = vcl::StrToInt(IniReadString(section, "Top", vcl::IntToStr(defaultTop)));
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (left > vcl::Screen->Width) left = kOffScreenFallback;
    if (top > vcl::Screen->Height) top = kOffScreenFallback;
    SetLeft(left);
    SetTop(top);
}

void TForm1::SaveFormPos(const std::string& section) {
    IniWriteString(section, "Left", vcl::IntToStr(Left()));
    IniWriteString(section, "Top", vcl::IntToStr(Top()));
}

void TForm1::FormCreate(vcl::TObject*) {
    SetCaption(kProgramCaption);
    AppDir = GetAppDir();
    IniName = "Bathyra.ini";
    LoadFormPos(kSection, 100, 100);
    cBaud->SetText(IniReadString(kSection, "Baud Rate", "4800"));
    cPort->SetText(IniReadString(kSection, "Com Port", "1"));
    ListPorts(this);
    LoadLineWatchSettings();
    Staleness.SetThreshold(
        StaleSecondsFromText(IniReadString(kSection, kStaleSecondsKey, vcl::IntToStr(kDefaultStaleSeconds))));
    LoadAlarmSettings();
    LoadOffsetSettings();
    LoadFilterSettings();
    LoadRecordSettings();
}

void TForm1::FormDestroy(vcl::TObject*) {
    CommPort1->Close();
    NetPort1->Close();
    SwitchHostDepthOff();
    SaveFormPos(kSection);
    IniWriteString(kSection, "Baud Rate", cBaud->Text());
    IniWriteString(kSection, "Com Port", StoredPortText(cPort->Text()));
    IniWriteString(kSection, kStaleSecondsKey, vcl::IntToStr(Staleness.Threshold()));
    CloseAlarm();
    CloseOffset();
    CloseRecording();
}

}  // namespace unit1
