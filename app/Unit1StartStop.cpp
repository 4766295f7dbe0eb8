// Start and Stop: the host's depth function and the serial port's run.
#include <array>
#include <utility>

#include "app/Unit1.h"
#include "framework/Dialogs.h"
#include "hostlink/kelapi.h"

namespace unit1 {

namespace {

using namespace commport;  // the port and baud tables name the component's enumerations

// The edits' texts are compared whole, byte for byte; anything else falls
// back to the first value of the enumeration (COM1, and 110 baud, not 4800).
constexpr std::array<std::pair<const char*, cpTComNumber>, 6> kPorts{{
    {"1", cnCOM1},
    {"2", cnCOM2},
    {"3", cnCOM3},
    {"4", cnCOM4},
    {"5", cnCOM5},
    {"6", cnCOM6},
}};
constexpr std::array<std::pair<const char*, cpTBaudRate>, 6> kBaudRates{{
    {"4800", br4800},
    {"9600", br9600},
    {"19200", br19200},
    {"38400", br38400},
    {"57600", br57600},
    {"115200", br115200},
}};

template <class Table>
auto Lookup(const Table& table, const std::string& text, decltype(table[0].second) fallback) {
    for (const auto& [name, value] : table)
        if (text == name) return value;
    return fallback;
}

// A null text counts as empty; the library keeps its text, so it is copied at once.
std::string VersionText(std::int32_t(KELAPI_CALL* get)(const char**, std::int32_t*)) {
    const char* text = nullptr;
    std::int32_t number = 0;
    get(&text, &number);
    return text ? std::string(text) : std::string();
}

}  // namespace

void SwitchHostDepthOff() {
    const hostlink::KelApi& kel = hostlink::Kel;
    kel.kelAPIsetTimeout(hostlink::kHostTimeout);
    kel.kelDepthOff();
    kel.kelSetDepth(0);
}

void TForm1::bStartClick(vcl::TObject*) {
    if (!TakeAlarmSettings()) return;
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
    RxLine.clear();
    // During a run the port stays the run's: a pulled adapter is reopened
    // on the port number the component holds. A new one applies at the next
    // Start after Stop.
    if (!CommPort1->Connected()) CommPort1->SetComNumber(Lookup(kPorts, cPort->Text(), cnCOM1));
    // Through the property: an open port takes the new rate at once, and a
    // reopen applies it again. "Auto" leaves the rate to the hunt.
    if (!baudhunt::IsAuto(cBaud->Text())) CommPort1->SetBaudRate(Lookup(kBaudRates, cBaud->Text(), br110));
    LineWatchStart();
    // Reports its own failure; while already open it leaves the run alone.
    CommPort1->Open();
}

void TForm1::bStopClick(vcl::TObject*) {
    SwitchHostDepthOff();
    // From inside a data-available call the port's close completes once that
    // call has returned; no further line is taken meanwhile.
    CommPort1->Close();
    EndShallowAlarm();
}

}  // namespace unit1
