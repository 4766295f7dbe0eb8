#pragma once
// The main form of Bathyra and the state of its unit.
//
// Thread contract: everything here runs on the main thread; the form's
// handlers may be entered again from ProcessLine's message dispatch.
#include <cstdint>
#include <optional>
#include <string>

#include "app/DepthDecoder.h"
#include "app/DepthOffset.h"
#include "app/DepthTitle.h"
#include "app/LineWatch.h"
#include "app/DepthUnits.h"
#include "app/ShallowAlarm.h"
#include "app/SpikeFilter.h"
#include "app/Unit1StaleDepth.h"
#include "app/Version.h"
#include "app/recording/Recorder.h"
#include "components/CommPort/CommPort.h"
#include "components/NetPort/NetPort.h"
#include "components/WinRoll/WinRoll.h"
#include "framework/Forms.h"
#include "framework/Timer.h"

namespace unit1 {

inline constexpr const char* kProgramCaption = "Bathyra " BATHYRA_VERSION_TEXT;

class TForm1 : public vcl::TForm {
public:
    explicit TForm1(vcl::TComponent* owner);
    ~TForm1() override;

    commport::TCommPort* CommPort1;
    vcl::TPageControl* PageControl1;
    vcl::TTabSheet* TabSheet1;
    vcl::TTabSheet* TabSheet2;
    vcl::TTabSheet* TabSheet3;
    vcl::TPanel* Panel1;
    vcl::TButton* bStart;
    vcl::TButton* bStop;
    vcl::TPanel* Panel3;
    vcl::TEdit* Edit1;
    vcl::TMemo* Memo1;
    winroll::TWinRoller* WinRoller1;
    vcl::TComboBox* cBaud;
    vcl::TLabel* Label5;
    vcl::TComboBox* cPort;
    vcl::TLabel* Label6;
    vcl::TLabel* Label1;
    vcl::TLabel* Label2;
    vcl::TLabel* Label3;
    vcl::TTimer* StaleTimer;  // once a second, for the stale-depth mark

    // The network source (udp:PORT, tcp:HOST:PORT), the serial port's
    // alternative; a run reads one of the two.
    netport::TNetPort* NetPort1;
    bool SourceConnected() const { return CommPort1->Connected() || NetPort1->Connected(); }

    // Takes the received bytes one at a time and hands every completed,
    // non-blank line to ProcessLine.
    void CommPort1DataAvail(vcl::TObject* Sender, std::int32_t Count);
    void NetPort1DataAvail(vcl::TObject* Sender, std::int32_t Count);
    // One byte taken from the port: counted, and added to RxLine or ending it.
    void AssembleByte(std::uint8_t byte);
    void bStartClick(vcl::TObject* Sender);
    void bStopClick(vcl::TObject* Sender);
    void FormCreate(vcl::TObject* Sender);
    void FormDestroy(vcl::TObject* Sender);

    void SaveFormPos(const std::string& section);
    void LoadFormPos(const std::string& section, int defaultLeft, int defaultTop);

    // The raw-data log: one line more, the oldest thousand gone at once.
    void LogLine(std::string_view line, std::string_view mark = {});
    // Logs one received line and, for a DBT or DPT sentence, sends its depth
    // to the host and shows it.
    void ProcessLine(const std::string& line);
    // A line whose depth is not sent, to the recording of the run, if any.
    void RecordLine(std::string_view line, std::int64_t at);
    // A depth the filter let through: corrected by the offset, sent, shown,
    // recorded with its line, the line's receive time `at` and the filter's `mark`.
    void SendDepth(const std::string& line, depth::SentenceKind kind, std::string_view sentence, double sounder,
                   std::int64_t at, std::string_view mark);

    // A break in the serial input (the adapter's absence, a reconnect): the
    // line being assembled ends unprocessed.
    void CommPort1InputGap(vcl::TObject* Sender);
    // After sleep the adapter may be gone or deaf: the running port reopens.
    void FormResume(vcl::TObject* Sender);
    // cPort's list: the ports present, at creation, when the list opens and
    // when a device comes or goes.
    void ListPorts(vcl::TObject* Sender);

    void StaleTimerTimer(vcl::TObject* Sender);
    // ProcessLine has just shown a fresh depth in the title.
    void DepthShown();
    StaleDepth Staleness;

    // What arrives, the baud hunt and the checksum check: their state and
    // judgement are Watch's; the form shows the status line, runs the hunt's
    // timer and sets the rates (Unit1LineWatch.cpp).
    vcl::TLabel* LineStatus;  // the counts and the rate in use
    vcl::TTimer* HuntTimer;   // a few times a second: the hunt and the status line
    linewatch::LineWatch Watch{vcl::TickCount};
    void CreateLineWatch();
    void LoadLineWatchSettings();
    // Start, before Open: the counts start again; with "Auto" (`autoRate`)
    // the hunt sets its first rate.
    void LineWatchStart(bool autoRate);
    // A break in the input (the adapter's absence, a reconnect, a rate
    // change): the line being assembled ends unprocessed.
    void InputBreak();
    void HuntTimerTimer(vcl::TObject* Sender);
    void ShowLineStatus(std::uint64_t now);
    // The cause as the source has it worded: a network source has no baud
    // rate, and knows a refusal or a lost connection exactly.
    std::string SilenceCauseText(linestats::Cause cause) const;

    // The shallow alarm and the title's unit, set on the Config page and
    // taken at Start (Unit1ShallowAlarm.cpp).
    vcl::TLabel* Label7;  // "Shallow alarm"
    vcl::TEdit* cAlarm;
    vcl::TLabel* Label8;  // says the threshold is in metres
    vcl::TLabel* Label9;  // "Units"
    vcl::TComboBox* cUnits;
    vcl::TLabel* Label10;     // names the units
    vcl::TTimer* AlarmTimer;  // repeats the warning sound until acknowledged
    shallow::ShallowAlarm Alarm;
    depthunits::DepthUnit Units = depthunits::DepthUnit::Metres;

    // The timer that repeats the warning sound, and the hook for a click or key.
    void MakeAlarmTimer();
    void LoadAlarmSettings();
    // At shut-down: ends an alarm, then stores good texts.
    void CloseAlarm();
    // At Start: takes both texts, or shows what is wrong with one and gives false.
    bool TakeAlarmSettings();
    // ProcessLine's depth, as sent to the host: whether the title gets the
    // mark. Inline, since it runs for every depth and rarely changes a thing.
    bool ShallowDepth(double metres) {
        const shallow::ShallowAlarm::Change change = Alarm.Depth(metres);
        if (change != shallow::ShallowAlarm::Change::None) AlarmChanged(change);
        return Alarm.Active();
    }
    // The alarm was raised or ended: the window, the sound.
    void AlarmChanged(shallow::ShallowAlarm::Change change);
    // Stop: no more flashing or sound, and the title loses the mark.
    void EndShallowAlarm();
    void AlarmTimerTimer(vcl::TObject* Sender);
    void FormUserInput(vcl::TObject* Sender);

    // The transducer offset, set on the Config page and taken at Start
    // with the port's texts (Unit1DepthOffset.cpp).
    vcl::TLabel* Label11;  // "Depth offset"
    vcl::TEdit* cOffset;
    vcl::TLabel* Label12;  // its unit
    depthoffset::DepthOffset Offset;
    // The title of the latest depth sent, made when it is read or shown.
    depthtitle::DepthTitle Title{kProgramCaption};
    void LoadOffsetSettings();
    // At shut-down: stores a good text.
    void CloseOffset();

    // The spike filter, switched on and set in the settings file only
    // (Unit1SpikeFilter.cpp). It judges the sounder's own depth, before the
    // offset; a break in the input, Start and Stop make it forget.
    spikefilter::SpikeFilter Filter;
    bool FilterOn = false;
    void LoadFilterSettings();
    // The status line's part: what the filter dropped, a bad limit.
    void AppendFilterStatus(std::string& text) const;

    // The recording of every line and every depth sent, to a folder set on
    // the Config page and taken at Start (empty: none; Unit1Recording.cpp).
    // The main thread only queues; the recorder's thread writes.
    vcl::TLabel* Label13;  // "Record folder"
    vcl::TComboBox* cRecord;
    recording::Recorder Recording;
    void LoadRecordSettings();
    // At Start of a run, with the folder's text checked beforehand.
    void StartRecording(const std::string& folder);
    // At shut-down: what is queued is written, within a bounded wait; then
    // stores the folder's text.
    void CloseRecording();
    void AppendRecordStatus(std::string& text) const;

private:
    std::string filterProblem_;  // a bad limit in the settings file, for the status line
    bool recordingRun_ = false;  // this run's lines go to the recorder
    std::uint64_t statusShownAt_ = 0;
    std::string causeShown_;  // in the title's stale mark
};

extern TForm1* Form1;
extern std::string AppDir;
extern std::string IniName;
extern std::string RxLine;
extern bool Processing;

inline constexpr int kMaxLogLines = 1000;
// No NMEA sentence comes near this; a line that never ends (a wrong device,
// a line held in break) is dropped here instead of growing without bound.
inline constexpr std::size_t kMaxRxLine = 64 * 1024;

// Stop's and shut-down's host calls: time-out, depth off, a depth of 0.
void SwitchHostDepthOff();

// The executable's directory, without a trailing backslash.
std::string GetAppDir();
// The settings file is AppDir + "\" + IniName.
std::string IniReadString(const std::string& section, const std::string& key, const std::string& defaultValue);
void IniWriteString(const std::string& section, const std::string& key, const std::string& value);
// Whether the settings file holds the key. Optional keys stay absent while
// their value is the default, so that the settings file of a user who never
// set them holds only the usual keys.
bool SettingPresent(const std::string& section, const std::string& key);

}  // namespace unit1
