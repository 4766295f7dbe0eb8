// The shallow alarm and the title's unit on the main form: their Config
// fields and settings, and what an alarm does to the title, the window and
// the speaker.
#include "app/Unit1.h"
#include "app/textutil.h"
#include "framework/Attention.h"
#include "framework/Dialogs.h"
#include "framework/Timer.h"

namespace unit1 {

namespace {

constexpr const char* kSection = "System";
constexpr const char* kAlarmKey = "Shallow Alarm";
constexpr const char* kUnitsKey = "Units";
// The timer only looks at the alarm's own schedule; a fraction of its
// interval keeps the repeats on time without waking the program idly: the
// timer runs only while the sound is wanted.
constexpr std::uint32_t kAlarmPollMs = 500;

std::string UnitsProblem(const std::string& text) {
    return "The units \"" + text +
           "\" are none of m, ft or fathoms. The depth is shown in the one entered here; "
           "the host is always sent metres.";
}

}  // namespace

void TForm1::MakeAlarmTimer() {
    AlarmTimer = new vcl::TTimer(this);
    AlarmTimer->SetName("AlarmTimer");
    AlarmTimer->SetInterval(kAlarmPollMs);
    AlarmTimer->OnTimer = [this](vcl::TObject* sender) { AlarmTimerTimer(sender); };
    OnUserInput = [this](vcl::TObject* sender) { FormUserInput(sender); };
}

void TForm1::LoadAlarmSettings() {
    cAlarm->SetText(IniReadString(kSection, kAlarmKey, ""));
    cUnits->SetText(IniReadString(kSection, kUnitsKey, "m"));
}

void TForm1::CloseAlarm() {
    EndShallowAlarm();
    const std::string alarmText(textutil::StripBoth(cAlarm->Text()));
    const shallow::Threshold threshold = shallow::ThresholdFromText(alarmText);
    if (!threshold.problem.empty())
        vcl::ShowMessage(threshold.problem + " It was not stored.");
    else if (threshold.metres != 0 || SettingPresent(kSection, kAlarmKey))
        IniWriteString(kSection, kAlarmKey, alarmText);
    const auto unit = depthunits::UnitFromText(cUnits->Text());
    if (!unit)
        vcl::ShowMessage(UnitsProblem(cUnits->Text()) + " They were not stored.");
    else if (*unit != depthunits::DepthUnit::Metres || SettingPresent(kSection, kUnitsKey))
        IniWriteString(kSection, kUnitsKey, std::string(depthunits::UnitName(*unit)));
}

bool TForm1::TakeAlarmSettings() {
    const shallow::Threshold threshold = shallow::ThresholdFromText(cAlarm->Text());
    if (!threshold.problem.empty()) {
        vcl::ShowMessage(threshold.problem);
        return false;
    }
    const auto unit = depthunits::UnitFromText(cUnits->Text());
    if (!unit) {
        vcl::ShowMessage(UnitsProblem(cUnits->Text()));
        return false;
    }
    // A new threshold starts afresh: the next depth decides.
    if (threshold.metres != Alarm.Threshold()) EndShallowAlarm();
    Alarm.SetThreshold(threshold.metres);
    Units = *unit;
    return true;
}

void TForm1::AlarmChanged(shallow::ShallowAlarm::Change change) {
    if (change == shallow::ShallowAlarm::Change::Raised) {
        vcl::FlashForm(*this, true);
        AlarmTimer->SetEnabled(true);
        AlarmTimerTimer(AlarmTimer);  // the first sound at once
    } else {
        AlarmTimer->SetEnabled(false);
        vcl::FlashForm(*this, false);
    }
}

void TForm1::EndShallowAlarm() {
    AlarmTimer->SetEnabled(false);
    if (!Alarm.End()) return;
    vcl::FlashForm(*this, false);
    // The mark may have a stale-depth mark after it, which stays.
    std::string title = Caption();
    if (const auto at = title.find(shallow::kTitleMark); at != std::string::npos) {
        title.erase(at, shallow::kTitleMark.size());
        SetCaption(title);
    }
}

void TForm1::AlarmTimerTimer(vcl::TObject*) {
    if (Alarm.SoundDue(vcl::TickCount())) vcl::PlayWarningSound();
    if (!Alarm.Active() || Alarm.Acknowledged()) AlarmTimer->SetEnabled(false);
}

void TForm1::FormUserInput(vcl::TObject*) {
    if (!Alarm.Active() || Alarm.Acknowledged()) return;
    Alarm.Acknowledge();
    AlarmTimer->SetEnabled(false);
}

}  // namespace unit1
