#pragma once
// What arrives on the line during a run: counted for the Raw Data page's
// status line, and read back to name the likeliest reason why no depth
// comes. Portable; nothing here allocates per line.
//
// Thread contract: main thread only (line assembly, ProcessLine, the timers).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace linestats {

enum class Checksum : std::uint8_t { Absent, Good, Bad };

// The longest line taken for a sentence, CR LF included. NMEA 0183 caps a
// sentence at 82, but real talkers send longer ones: a Trimble BX-960 sends
// 91-character GGA sentences, Skytraq receivers 100- and 103-character PSTI
// ones, an Inertial Sense GRX-1 a 119-character one; gpsd, which meets all
// of them, takes up to 130 and so does this. The rate is judged on a
// sentence's shape; its length only sets what "too long" means.
inline constexpr std::size_t kMaxLine = 130;

struct Shape {
    // A "$" or "!" sentence of the standard shape (an NMEA 4 tag block may
    // stand in front): address of letters and digits, printable fields,
    // at most kMaxLine characters with its CR LF, "*hh" only at the end.
    // What a line at the right baud rate looks like: a UART at a wrong rate
    // practically never yields one, checksum right or wrong.
    bool wellFormed = false;
    Checksum checksum = Checksum::Absent;  // judged for well-formed sentences only

    // Well-formed, and when checksums are checked, with a right or no checksum.
    bool Acceptable(bool verifyChecksums) const {
        return wellFormed && !(verifyChecksums && checksum == Checksum::Bad);
    }
};

// One pass over the line; hex digits of either case are accepted.
Shape Inspect(std::string_view line);

// Since Start; Start resets them.
struct Counts {
    std::uint64_t bytes = 0;           // taken from the port
    std::uint64_t lines = 0;           // non-blank lines
    std::uint64_t sentences = 0;       // well-formed sentences
    std::uint64_t badChecksums = 0;    // of those, checksum present and wrong
    std::uint64_t depthSentences = 0;  // DBT and DPT lines
    std::uint64_t depthsSent = 0;      // depths handed to the host
    // Of the bytes, CR and LF: the LF after a depth sentence's CR arrives
    // once its depth has gone, and says nothing about a silence after it.
    std::uint64_t lineEnds = 0;
    // Of the bytes, those of a line cut off by a break in the input (a pull,
    // a reopen): the start of a sentence, no sign of a wrong rate.
    std::uint64_t cutOff = 0;
};

// Whether the text holds a byte that no sentence holds: neither printable
// ASCII nor a line end. A UART at a wrong rate reads mostly such bytes, and
// a sentence under way never holds one.
bool HoldsForeignByte(std::string_view text);

enum class Cause {
    None,             // depth sentences do arrive: no advice
    NothingArrives,   // not a byte: cable, port, or the sounder is off
    Unreadable,       // bytes but no well-formed sentence: the baud rate
    NoDepthSentence,  // sentences, none of them DBT or DPT: the sounder's output
    ChecksumsWrong,   // depth sentences, every one held back for its checksum
};

// The likeliest cause of a silence from the counts at its start and now.
Cause LikelyCause(const Counts& before, const Counts& now);
// Unreadable, and plainly so: a line ended meanwhile that was no
// well-formed sentence, or more bytes came than any sentence holds, or the
// line under way holds a byte that no sentence holds. A sentence under way
// is none of these. Judged a few times a minute at most, so the line under
// way is looked at here rather than byte by byte.
bool PlainlyUnreadable(const Counts& before, const Counts& now, std::string_view underWay);
// Brief enough for the title; the README explains each.
std::string_view CauseText(Cause cause);
// A stale mark "... (no data for N s)" with the cause put inside its
// brackets; any other title comes back as it is.
std::string WithCause(std::string title, Cause cause);

// The status line: the rate in use and the counts ("bad": sentences whose
// checksum is wrong; "sent": depths sent). `hunting` marks a rate being
// tried, `found` one the hunt settled on.
std::string StatusText(const Counts& counts, std::uint32_t rate, bool hunting, bool found);
// A count as the status line shows it: exact below 10,000, else three
// figures and k, M, G...
std::string ShortCount(std::uint64_t n);

}  // namespace linestats
