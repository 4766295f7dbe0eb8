// The transducer offset on the main form: its Config field and settings.
#include "app/Unit1.h"
#include "app/textutil.h"
#include "framework/Dialogs.h"

namespace unit1 {

namespace {
constexpr const char* kSection = "System";
constexpr const char* kOffsetKey = "Depth Offset";
// Settings file only: a sounder that sends its own offset in DPT is set up
// once, and then its field is the better-known offset.
constexpr const char* kUseDptKey = "Use DPT Offset";
}  // namespace

void TForm1::LoadOffsetSettings() {
    cOffset->SetText(IniReadString(kSection, kOffsetKey, ""));
    Offset.Set(0, IniReadString(kSection, kUseDptKey, "0") == "1");
}

void TForm1::CloseOffset() {
    const std::string text(textutil::StripBoth(cOffset->Text()));
    const depthoffset::Setting setting = depthoffset::OffsetFromText(text);
    if (!setting.problem.empty())
        vcl::ShowMessage(setting.problem + " It was not stored.");
    else if (setting.metres != 0 || SettingPresent(kSection, kOffsetKey))
        IniWriteString(kSection, kOffsetKey, text);
}

}  // namespace unit1
