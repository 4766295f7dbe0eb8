#pragma once
// What the recording writes, as pure functions: the raw lines with their
// receive times, the CSV of the depths sent, and the files' names. Texts are
// byte strings; every byte of a received line is kept.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace recording {

// A calendar time, in UTC or in the local zone.
struct CivilTime {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    bool DayBefore(const CivilTime& other) const {
        if (year != other.year) return year < other.year;
        return month != other.month ? month < other.month : day < other.day;
    }
};

CivilTime UtcTime(std::int64_t unixMs);

// One depth as it was sent to the host.
struct DepthRow {
    std::int64_t unixMs = 0;
    double sentMetres = 0;
    double sounderMetres = 0;            // the sounder's own, before any offset
    std::optional<double> offsetMetres;  // none: no offset applied
    std::string_view mark;               // what a filter made of it; may be empty
    std::string_view sentence;
};

// An NMEA 4 tag block with the receive time, the line, CR LF:
//   \c:1766024133123*68\$SDDBT,7.8,f,2.4,M,1.3,F*0D
// The time is 13 digits of Unix milliseconds (a reader tells them from
// seconds by their size); times outside 0 to 9999999999999 are held there.
void AppendRawLine(std::string& out, std::string_view line, std::int64_t unixMs);

inline constexpr std::string_view kCsvHeader = "time_utc,depth_m,sounder_depth_m,offset_m,filter,sentence\r\n";
// One row of kCsvHeader's columns, CR LF ended. Depths are the shortest
// text that reads back as the same double.
void AppendCsvRow(std::string& out, const DepthRow& row);
// 2026-12-18T02:15:33.123Z
void AppendUtcTime(std::string& out, std::int64_t unixMs);
// An RFC 4180 field: quoted (quotes doubled) when `always` or when the text
// holds a comma, quote, CR or LF; otherwise as it is.
void AppendCsvField(std::string& out, std::string_view text, bool always);

// Bathyra-20261218-021533.nmea; from the second attempt on, Bathyra-20261218-021533-2.nmea.
std::string FileName(const CivilTime& local, int attempt, std::string_view extension);
inline constexpr std::string_view kRawExtension = ".nmea";
inline constexpr std::string_view kCsvExtension = ".csv";

}  // namespace recording
