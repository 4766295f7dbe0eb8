/*
 * Turns times, received lines and depths into the exact bytes of the recording, working only on
 * its arguments and appending to the caller's string. Times are split into calendar fields by
 * integer arithmetic and then written over the zeros of fixed-width templates, so offsets into
 * those templates must move with their text. Raw lines get a checksummed time tag in front, while
 * depth rows become comma-separated fields. File names are built from a calendar time the caller
 * has already converted.
 */
#include "app/recording/RecordFormat.h"

#include <algorithm>
#include <charconv>

namespace recording {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
// The largest value of 13 digits, so a clamped time never loses its front digits in the tag.
constexpr std::int64_t kLargestTagTime = 9'999'999'999'999;
// 9999-12-31T23:59:59.999Z, the last time of four-digit years.
constexpr std::int64_t kLargestCsvTime = 253'402'300'799'999;
constexpr char kHex[] = "0123456789ABCDEF";

// `value` as exactly `width` digits, the excess left off the front.
char* Digits(char* out, std::uint64_t value, int width) {
    // Filled from the right, which gives leading zeros: 7 at width 3 becomes 007, and 1234 becomes
    // 234.
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

void AppendDigits(std::string& out, std::uint64_t value, int width) {
    // Room for the 20 digits of the largest 64-bit value; a greater width would overrun it.
    char digits[20];
    out.append(digits, Digits(digits, value, width));
}

void AppendNumber(std::string& out, double value) {
    char text[32];  // the shortest form of any double takes 24 at most
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

}  // namespace

// The civil date of a day count, as Howard Hinnant's days_from_civil inverse
// gives it: exact for every day of the proleptic Gregorian calendar.
CivilTime UtcTime(std::int64_t unixMs) {
    std::int64_t days = unixMs / kMsPerDay;
    std::int64_t msOfDay = unixMs % kMsPerDay;
    // Division truncates toward zero, so a time before 1970 needs a borrow: -1 ms becomes day -1
    // with 86399999 ms, the last millisecond of 1969-12-31.
    if (msOfDay < 0) {
        msOfDay += kMsPerDay;
        --days;
    }
    // Days are recounted from 1 March of year 0, which puts the leap day last in its year. Day 0
    // gives z 719468, era 4, yearOfEra 369, dayOfYear 306 and monthFromMarch 10, hence 1 January
    // 1970.
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    CivilTime t;
    t.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    t.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    // January and February end a year counted from March, so they belong to the next calendar
    // year.
    t.year = static_cast<int>(yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = static_cast<int>(msOfDay / 3'600'000);
    t.minute = static_cast<int>(msOfDay / 60'000 % 60);
    t.second = static_cast<int>(msOfDay / 1000 % 60);
    t.millisecond = static_cast<int>(msOfDay % 1000);
    return t;
}

void AppendRawLine(std::string& out, std::string_view line, std::int64_t unixMs) {
    char tag[] = "\\c:0000000000000*00\\";
    char* const time = tag + 3;
    Digits(time, static_cast<std::uint64_t>(std::clamp<std::int64_t>(unixMs, 0, kLargestTagTime)), 13);
    unsigned char sum = 0;
    // The checksum is the XOR of everything between the first backslash and the asterisk, "c:"
    // included, so the digits must already be in place.
    for (const char* c = tag + 1; c != time + 13; ++c) sum ^= static_cast<unsigned char>(*c);
    time[14] = kHex[sum >> 4];
    time[15] = kHex[sum & 0xF];
    out.append(tag, sizeof tag - 1);
    out.append(line);
    out.append("\r\n");
}

void AppendUtcTime(std::string& out, std::int64_t unixMs) {
    const CivilTime t = UtcTime(std::clamp<std::int64_t>(unixMs, 0, kLargestCsvTime));
    char text[] = "0000-00-00T00:00:00.000Z";
    Digits(text, static_cast<std::uint64_t>(t.year), 4);
    Digits(text + 5, static_cast<std::uint64_t>(t.month), 2);
    Digits(text + 8, static_cast<std::uint64_t>(t.day), 2);
    Digits(text + 11, static_cast<std::uint64_t>(t.hour), 2);
    Digits(text + 14, static_cast<std::uint64_t>(t.minute), 2);
    Digits(text + 17, static_cast<std::uint64_t>(t.second), 2);
    Digits(text + 20, static_cast<std::uint64_t>(t.millisecond), 3);
    out.append(text, sizeof text - 1);
}

void AppendCsvField(std::string& out, std::string_view text, bool always) {
    if (!always && text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(text);
        return;
    }
    out += '"';
    // Each pass copies up to and including a quote, then adds a second one: a"b comes out as
    // "a""b".
    for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos; text.remove_prefix(quote + 1)) {
        out.append(text.substr(0, quote + 1));
        out += '"';
    }
    out.append(text);
    out += '"';
}

void AppendCsvRow(std::string& out, const DepthRow& row) {
    AppendUtcTime(out, row.unixMs);
    out += ',';
    AppendNumber(out, row.sentMetres);
    out += ',';
    AppendNumber(out, row.sounderMetres);
    out += ',';
    // Without an offset the field stays empty but its comma remains, which keeps the columns under
    // kCsvHeader and differs from an offset of 0.
    if (row.offsetMetres) AppendNumber(out, *row.offsetMetres);
    out += ',';
    AppendCsvField(out, row.mark, false);
    out += ',';
    AppendCsvField(out, row.sentence, true);
    out.append("\r\n");
}

std::string FileName(const CivilTime& local, int attempt, std::string_view extension) {
    std::string name = "Bathyra-";
    // A negative year would wrap to a huge number in the cast; the other fields are not clamped
    // and rely on CivilTime's ranges.
    AppendDigits(name, static_cast<std::uint64_t>(std::clamp(local.year, 0, 9999)), 4);
    AppendDigits(name, static_cast<std::uint64_t>(local.month), 2);
    AppendDigits(name, static_cast<std::uint64_t>(local.day), 2);
    name += '-';
    AppendDigits(name, static_cast<std::uint64_t>(local.hour), 2);
    AppendDigits(name, static_cast<std::uint64_t>(local.minute), 2);
    AppendDigits(name, static_cast<std::uint64_t>(local.second), 2);
    if (attempt > 1) {
        name += '-';
        name += std::to_string(attempt);
    }
    name.append(extension);
    return name;
}

}  // namespace recording
