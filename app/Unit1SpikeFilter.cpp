// The spike filter on the main form: its settings and the status line's count.
#include "app/Unit1.h"

namespace unit1 {

void TForm1::LoadFilterSettings() {
    FilterOn = IniReadString("System", std::string(spikefilter::kSwitchKey), "0") == "1";
    const spikefilter::Settings settings =
        spikefilter::LimitsFromSettings([](std::string_view key, std::string_view def) {
            return IniReadString("System", std::string(key), std::string(def));
        });
    Filter.SetLimits(settings.limits);
    // Said on the status line, not in a box: the settings file is read
    // before anyone looks, and the run goes on with the defaults.
    filterProblem_ = FilterOn ? settings.problem : std::string();
}

void TForm1::AppendFilterStatus(std::string& text) const {
    if (!FilterOn) return;
    text += ", " + std::to_string(Filter.Filtered()) + " filtered";
    if (!filterProblem_.empty()) text += "; " + filterProblem_;
}

}  // namespace unit1
