// Start and Stop: the host's depth function and the serial port's run.
#include "app/PortText.h"
#include "app/textutil.h"
#include "app/Unit1.h"
#include "framework/Dialogs.h"
#include "hostlink/kelapi.h"

namespace unit1 {

namespace {

// A null text counts as empty; the library keeps its text, so it is copied at once.
std::string VersionText(std::int32_t(KELAPI_CALL* get)(const char**, std::int32_t*)) {
    const char* text = nullptr;
    std::int32_t number = 0;
    get(&text, &number);
    return text ? std::string(text) : std::string();
}

// The record folder must be a full path: a relative one would land where
// the program happens to run, Program Files or System32.
std::string RecordFolderProblem(const std::string& folder) {
    if (folder.empty()) return {};
    const bool drive = folder.size() >= 3 && folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/') &&
                       ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z'));
    const bool share = folder.rfind("\\\\", 0) == 0;
    if (drive || share || folder[0] == '/') return {};
    return "The record folder \"" + folder +
           "\" is not a full path. Enter a folder such as C:\\Users\\You\\Documents\\Bathyra, or leave it "
           "empty for no recording.";
}

}  // namespace

void SwitchHostDepthOff() {
    const hostlink::KelApi& kel = hostlink::Kel;
    kel.kelAPIsetTimeout(hostlink::kHostTimeout);
    kel.kelDepthOff();
    kel.kelSetDepth(0);
}

void TForm1::bStartClick(vcl::TObject*) {
    // Every text is read before anything is done, so that a bad one leaves
    // the host, the port and a run as they were; the first in the Config
    // page's order is named.
    const porttext::Port port = porttext::PortFromText(cPort->Text());
    // During a run its source stays, as its port does; a network source
    // has no baud rate.
    const bool net = NetPort1->Connected() || (!CommPort1->Connected() && port.net);
    const porttext::Baud baud = net ? porttext::Baud{} : porttext::BaudFromText(cBaud->Text());
    const depthoffset::Setting offset = depthoffset::OffsetFromText(cOffset->Text());
    const std::string folder(textutil::StripBoth(cRecord->Text()));
    const std::string folderProblem = RecordFolderProblem(folder);
    for (const std::string* problem : {&port.problem, &baud.problem, &offset.problem, &folderProblem}) {
        if (problem->empty()) continue;
        vcl::ShowMessage(*problem);
        return;
    }
    if (!TakeAlarmSettings()) return;
    Offset.Set(offset.metres, Offset.UseDpt());
    Processing = false;
    const hostlink::KelApi& kel = hostlink::Kel;
    kel.kelAPIsetTimeout(hostlink::kHostTimeout);
    if (kel.kelFindKel() != 0) {
        vcl::ShowMessage("Kelmap is not running");
        return;
    }
    Label1->SetText("API Version " + VersionText(kel.kelGetApiVersion));
    Label2->SetText("Kelmap Version " + VersionText(kel.kelGetKelVersion));
    kel.kelDepthOn();
    // A new run, not a Start during one, begins a new pair of files.
    if (!SourceConnected()) StartRecording(folder);
    RxLine.clear();
    // A new run's bottom is judged on its own readings.
    Filter.Reset();
    Filter.ClearCounts();
    if (net) {
        if (!NetPort1->Connected()) NetPort1->SetSource(*port.net);
        LineWatchStart(false);
        NetPort1->Open();
        return;
    }
    // During a run the port stays the run's: a pulled adapter is reopened
    // on the port number the component holds. A new one applies at the next
    // Start after Stop.
    if (!CommPort1->Connected()) CommPort1->SetComNumber(port.number);
    // Through the property: an open port takes the new rate at once, and a
    // reopen applies it again. "Auto" leaves the rate to the hunt.
    if (!baud.automatic) CommPort1->SetBaudRate(baud.rate);
    LineWatchStart(baud.automatic);
    // Reports its own failure; while already open it leaves the run alone.
    CommPort1->Open();
}

void TForm1::bStopClick(vcl::TObject*) {
    SwitchHostDepthOff();
    // From inside a data-available call the port's close completes once that
    // call has returned; no further line is taken meanwhile.
    CommPort1->Close();
    NetPort1->Close();
    EndShallowAlarm();
    Filter.Reset();
    // Queued: the writer closes the files once it has written what came before.
    recordingRun_ = false;
    Recording.Stop();
}

}  // namespace unit1
