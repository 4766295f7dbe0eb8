// The recording: its formats against texts worked out by hand.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/recording/LocalTime.h"
#include "app/recording/RecordFormat.h"

using namespace recording;

namespace {

constexpr std::string_view kDbt = "$SDDBT,7.8,f,2.4,M,1.3,F*0D";

// Bytes a line may hold besides CR and LF: NUL, and 0x80 to 0xFF.
std::string OddBytes() {
    std::string line("$SD\0DBT,", 8);
    for (int byte = 0x80; byte <= 0xFF; ++byte) line += static_cast<char>(byte);
    return line + '\0';
}

// ---- formats ---------------------------------------------------------------

TEST(RecordFormat, RawLineKeepsEveryByteBehindATagBlockOfMilliseconds) {
    const struct {
        std::int64_t unixMs;
        std::string_view tag;
    } cases[] = {
        {1766024133123, "\\c:1766024133123*68\\"},
        {0, "\\c:0000000000000*69\\"},
        {-1, "\\c:0000000000000*69\\"},  // held at the ends of 13 digits
        {99'999'999'999'999, "\\c:9999999999999*60\\"},
    };
    for (const auto& c : cases) {
        std::string out = "before";
        AppendRawLine(out, kDbt, c.unixMs);
        EXPECT_EQ(out, "before" + std::string(c.tag) + std::string(kDbt) + "\r\n") << c.unixMs;
    }
    std::string out;
    AppendRawLine(out, OddBytes(), 1766024133123);
    EXPECT_EQ(out, "\\c:1766024133123*68\\" + OddBytes() + "\r\n");
}

TEST(RecordFormat, UtcTimeToTheMillisecondAcrossDaysAndYears) {
    const struct {
        std::int64_t unixMs;
        std::string_view text;
    } cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {1797560133123, "2026-12-18T02:15:33.123Z"},
        {1798761599999, "2026-12-31T23:59:59.999Z"},
        {1798761600000, "2027-01-01T00:00:00.000Z"},
        {951868799999, "2000-02-29T23:59:59.999Z"},
        {951868800000, "2000-03-01T00:00:00.000Z"},
        {4107542399000, "2100-02-28T23:59:59.000Z"},
        {4107542400000, "2100-03-01T00:00:00.000Z"},  // no leap day in 2100
        {-1, "1970-01-01T00:00:00.000Z"},
        {253402300799999, "9999-12-31T23:59:59.999Z"},
        {253402300800000, "9999-12-31T23:59:59.999Z"},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendUtcTime(out, c.unixMs);
        EXPECT_EQ(out, c.text) << c.unixMs;
    }
}

TEST(RecordFormat, CsvRowQuotesTheSentenceAndWhatElseNeedsIt) {
    const struct {
        DepthRow row;
        std::string_view text;
    } cases[] = {
        {{1797560133123, 2.4, 2.4, std::nullopt, "", kDbt},
         "2026-12-18T02:15:33.123Z,2.4,2.4,,,\"$SDDBT,7.8,f,2.4,M,1.3,F*0D\"\r\n"},
        {{1797560133123, 2.4 + 0.3, 2.4, 0.3, "median", "$SD\"DBT\""},
         "2026-12-18T02:15:33.123Z,2.6999999999999997,2.4,0.3,median,\"$SD\"\"DBT\"\"\"\r\n"},
        {{0, -777, -777, -0.5, "held, \"spike\"", ""},
         "1970-01-01T00:00:00.000Z,-777,-777,-0.5,\"held, \"\"spike\"\"\",\"\"\r\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendCsvRow(out, c.row);
        EXPECT_EQ(out, c.text);
    }
    std::string out;
    AppendCsvRow(out, {0, 1, 1, std::nullopt, "", OddBytes()});
    EXPECT_EQ(out, "1970-01-01T00:00:00.000Z,1,1,,,\"" + OddBytes() + "\"\r\n");
}

TEST(RecordFormat, CsvDepthsReadBackAsTheSameDouble) {
    for (const double depth :
         {0.1, 2.4 + 0.3, 1.0 / 3, -777.0, 1e-7, 12345.678901234567, 5e-324, 1.7976931348623157e308}) {
        std::string out;
        AppendCsvRow(out, {0, depth, 0, std::nullopt, "", ""});
        const std::size_t field = out.find(',') + 1;
        EXPECT_EQ(std::strtod(out.c_str() + field, nullptr), depth) << out;
    }
}

TEST(RecordFormat, FileNamesCarryTheLocalTimeAndTheAttempt) {
    const CivilTime start{2026, 12, 18, 2, 15, 33, 123};
    EXPECT_EQ(FileName(start, 1, kRawExtension), "Bathyra-20261218-021533.nmea");
    EXPECT_EQ(FileName(start, 2, kCsvExtension), "Bathyra-20261218-021533-2.csv");
    EXPECT_EQ(FileName({2027, 1, 1, 0, 0, 0, 0}, 12, kRawExtension), "Bathyra-20270101-000000-12.nmea");
}

TEST(RecordFormat, LocalTimeFollowsTheZone) {
    ::setenv("TZ", "XST-2", 1);  // two hours east of UTC, no summer time
    ::tzset();
    const struct {
        std::int64_t unixMs;
        CivilTime local;
    } cases[] = {
        {1797560133123, {2026, 12, 18, 4, 15, 33, 123}},
        {1797631199999, {2026, 12, 18, 23, 59, 59, 999}},
        {1797631200000, {2026, 12, 19, 0, 0, 0, 0}},
        {-1, {1970, 1, 1, 1, 59, 59, 999}},
    };
    for (const auto& c : cases) {
        const CivilTime t = LocalTime(c.unixMs);
        EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond}),
                  std::vector<int>({c.local.year, c.local.month, c.local.day, c.local.hour, c.local.minute,
                                    c.local.second, c.local.millisecond}))
            << c.unixMs;
    }
    ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
