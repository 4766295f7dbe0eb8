#pragma once
// The shallow-water alarm: raised by a depth below the threshold, it lasts
// until a depth comes back above the threshold plus a hysteresis, or until
// the run stops. Its warning sound repeats on the application's clock until
// the user acknowledges the alarm; the title's mark and the flashing stay
// until it ends.
//
// Thread contract: main thread only (ProcessLine, the form's timer, Stop).
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
namespace shallow {

// Sounders read to a tenth of a metre, and at the alarm's edge a depth
// jitters by a few tenths with the swell and the boat's roll. Half a metre
// is more than that jitter, so a boat hovering at the edge raises one alarm
// and not a burst of them (an alarm that chatters gets switched off), and it
// is still little enough that the alarm ends soon after the water deepens.
inline constexpr double kHysteresisMetres = 0.5;
// Often enough to be heard over an engine, rarely enough to let one think.
inline constexpr std::uint64_t kSoundRepeatMs = 5000;
// No shallow alarm is meant deeper than this; a larger text is a typing slip.
inline constexpr double kMaxThresholdMetres = 1000.0;

// The title's mark, after the depth; short enough to be read on a rolled-up
// window's caption.
inline constexpr std::string_view kTitleMark = " - SHALLOW";

// The threshold's text, from the Config page or the settings file: a depth
// in metres with a point or a comma as decimal separator, blanks around it
// allowed. Blank, or 0, is no alarm.
struct Threshold {
    double metres = 0;    // 0: no alarm
    std::string problem;  // empty when the text is good; else the user's message
};
Threshold ThresholdFromText(std::string_view text);

class ShallowAlarm {
public:
    enum class Change { None, Raised, Ended };

    double Threshold() const { return threshold_; }
    // A new threshold; an alarm in progress goes on until a depth decides.
    void SetThreshold(double metres) {
        threshold_ = metres;
        SetEdges();
    }

    bool Active() const { return active_; }
    bool Acknowledged() const { return acknowledged_; }

    // A depth sent to the host. The no-depth value neither raises the alarm
    // nor ends it. No clock is read: this runs for every depth.
    Change Depth(double metres) {
        // The usual depth, between the edges, changes nothing: one pair of
        // comparisons (a NaN fails both).
        if (!(metres < lower_ || metres > upper_)) return Change::None;
        return Decide(metres);
    }
    // Stop, or no alarm wanted any more: true when one was active.
    bool End();
    // A click or a key: the sound stops, the alarm stays.
    void Acknowledge() { acknowledged_ = true; }
    // Whether the warning sound is due at `now`; when it is, the next one is
    // scheduled. Due at once when raised, then every kSoundRepeatMs.
    bool SoundDue(std::uint64_t now);

private:
    Change Decide(double metres);
    // The depths outside which a depth may raise or end the alarm: below the
    // threshold while none is raised, above it plus the hysteresis while one is.
    void SetEdges();

    double threshold_ = 0;
    double lower_ = -std::numeric_limits<double>::infinity();
    double upper_ = std::numeric_limits<double>::infinity();
    bool active_ = false;
    bool acknowledged_ = false;
    std::uint64_t nextSound_ = 0;
};

}  // namespace shallow
