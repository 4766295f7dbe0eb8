// What arrives, judged line by line: the shape and checksum of a sentence,
// the likeliest cause of a silence, and the texts that show them.
#include <gtest/gtest.h>

#include "app/LineStats.h"

namespace {

using linestats::Cause;
using linestats::Checksum;
using linestats::Counts;

// One row of the shape table: a line as received, whether its shape is that of a sentence, and how
// its checksum is judged.
struct ShapeCase {
    // A C string ends at its first NUL, so no row can hold that byte; the test of the line under
    // way passes an explicit length for it.
    const char* line;
    bool wellFormed;
    // Absent covers two cases: a well-formed sentence that carries no checksum, and every refused
    // line, even one that ends in what looks like a checksum, such as the row without a start
    // character.
    Checksum checksum;
};

TEST(LineStatsTest, SentenceShapeAndChecksum) {
    const ShapeCase cases[] = {
        {"$SDDBT,7.7,f,2.3,M,1.3,F*05", true, Checksum::Good},
        {"$IIDBT,,f,12.490,M,,F*2f", true, Checksum::Good},  // lower-case hex
        {"$IIDBT,,f,12.490,M,,F*2F", true, Checksum::Good},
        {"$SDDBT,10.2,f,3.11,M,1.70,F*0A", true, Checksum::Bad},
        {"$SDDPT,0.5,0.5,*AA", true, Checksum::Bad},
        {"$SDDPT,76.1,0.0,100,", true, Checksum::Absent},
        {"$SDDPT,4.5,0.3", true, Checksum::Absent},
        {"$GPRMC", true, Checksum::Absent},
        {"$GPRMC*4C", true, Checksum::Bad},
        {"!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26", true, Checksum::Good},
        {"$PGRME,15.0,M,45.0,M,25.0,M*1C", true, Checksum::Good},  // proprietary address
        {"\\s:airmar dst800,c:1438489697*13\\$SDDBT,17.0,f,5.1,M,2.8,F*3E", true, Checksum::Good},
        // Not the standard shape: every one of these is refused outright.
        {"SDDBT,7.7,f,2.3,M,1.3,F*05", false, Checksum::Absent},     // no start character
        {"  $SDDBT,7.7,f,2.3,M,1.3,F*05", false, Checksum::Absent},  // leading blanks
        {"$SDDBT,7.7,f,2.3,M,1.3,F*05 ", false, Checksum::Absent},   // anything after the checksum
        {"$SDDBT,7.7,f,2.3,M,1.3,F*5", false, Checksum::Absent},     // one hex digit
        {"$SDDBT,7.7,f,2.3,M,1.3,F*0G", false, Checksum::Absent},    // not hex
        {"$SDDBT,7.7,f,2.3*,M,1.3,F*05", false, Checksum::Absent},   // a star inside
        {"$sddbt,,,7.5,m,,", false, Checksum::Absent},               // lower-case address
        {"$SDDB,7.7", false, Checksum::Absent},                      // short address
        {"$SDDBT;7.7", false, Checksum::Absent},                     // no comma after it
        {"$SDDBT,7.7,f,2.3$GPGGA,1", false, Checksum::Absent},       // two sentences run together
        {"$SDDBT,7.7,\tf", false, Checksum::Absent},                 // a control byte
        {"$SDDBT,\xb7\x12\xfe", false, Checksum::Absent},            // wrong-rate garbage
        {"\\s:airmar dst800$SDDBT,17.0", false, Checksum::Absent},   // tag block never closed
        {"$", false, Checksum::Absent},
        {"", false, Checksum::Absent},
    };
    // Each row is checked four ways: shape, checksum, and acceptance with checksum verification
    // off and on.
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.line);
        const linestats::Shape shape = linestats::Inspect(c.line);
        EXPECT_EQ(shape.wellFormed, c.wellFormed);
        EXPECT_EQ(shape.checksum, c.checksum);
        // With verification off the shape alone decides, so a well-formed sentence with a bad
        // checksum still passes.
        EXPECT_EQ(shape.Acceptable(false), c.wellFormed);
        // Verification refuses only a checksum that is present and wrong. "$GPRMC" passes without
        // one, while "$GPRMC*4C" is refused.
        EXPECT_EQ(shape.Acceptable(true), c.wellFormed && c.checksum != Checksum::Bad);
    }
}

// Real talkers exceed the standard's 82 characters; up to 130 with CR LF
// is a sentence, beyond is not.
TEST(LineStatsTest, SentencesAsLongAsRealTalkersSendAreSentences) {
    // A Trimble BX-960's GGA: 91 characters with its CR LF.
    const std::string gga = "$GPGGA,123519.00,4807.0380123,N,01131.0001234,E,4,12,0.9,545.4123,M,46.9123,M,1.0,0000*";
    // The text ends at the star, so the 4 added are the two hex digits and CR LF.
    ASSERT_EQ(gga.size() + 4, 91u);
    // Only the shape is asked for here, so the digits need not be the right checksum.
    EXPECT_TRUE(linestats::Inspect(gga + "00").wellFormed);
    const std::string body = "$PSTIX," + std::string(118, 'A');  // 125 characters, 128 with "*hh"
    EXPECT_TRUE(linestats::Inspect(body + "*00").wellFormed) << "130 with CR LF";
    // The same 128 characters without a checksum: the limit counts the whole line, whatever its
    // last three characters are.
    EXPECT_TRUE(linestats::Inspect(body + "AAA").wellFormed);
    EXPECT_FALSE(linestats::Inspect(body + "AAAA").wellFormed) << "131 with CR LF";
}

// The cause is drawn from the differences between two snapshots, not from the totals. In the row
// held back for checksums, 40 sentences came, all 40 with wrong checksums, 37 of them depths and
// none sent, hence ChecksumsWrong. Had no depth been among them, the answer would be
// NoDepthSentence, as the row before it shows.
TEST(LineStatsTest, TheCauseOfASilenceComesFromWhatArrivedDuringIt) {
    // In order: bytes, lines, NMEA sentences, bad checksums, depth sentences, depths sent,
    // line-end bytes. An eighth value, given in two rows, counts bytes of lines cut off by a
    // break.
    const Counts before{100, 5, 5, 1, 3, 3, 10};
    struct Case {
        const char* what;
        // Line ends and cut-off bytes are no evidence of a wrong rate. 101 bytes with 11 line ends
        // leaves nothing unexplained, while 101 with 10 leaves one stray byte. The cut-off count
        // may exceed the bytes that came, as in the row with 12 cut and none new, so a plain
        // unsigned subtraction would wrap round there.
        Counts now;
        Cause cause;
    } cases[] = {
        {"nothing at all", before, Cause::NothingArrives},
        {"the line feed after the last depth's CR", {101, 5, 5, 1, 3, 3, 11}, Cause::NothingArrives},
        {"a byte", {101, 5, 5, 1, 3, 3, 10}, Cause::Unreadable},
        {"a sentence's start, cut off by a pull", {120, 5, 5, 1, 3, 3, 10, 20}, Cause::NothingArrives},
        {"one begun before the silence, cut off in it", {100, 5, 5, 1, 3, 3, 10, 12}, Cause::NothingArrives},
        {"bytes without a line", {900, 5, 5, 1, 3, 3, 10}, Cause::Unreadable},
        {"lines that are no sentence", {900, 50, 5, 1, 3, 3, 100}, Cause::Unreadable},
        {"sentences whose checksums are all wrong", {900, 50, 45, 41, 3, 3, 100}, Cause::NoDepthSentence},
        {"depth sentences, held back for their checksums", {900, 50, 45, 41, 40, 3, 100}, Cause::ChecksumsWrong},
        {"readable sentences, none of them a depth", {900, 50, 45, 1, 3, 3, 100}, Cause::NoDepthSentence},
        {"depth sentences that were not sent", {900, 50, 45, 1, 40, 3, 100}, Cause::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(linestats::LikelyCause(before, c.now), c.cause);
    }
}

// Plainly unreadable: an ended line or more bytes than a sentence holds,
// never a sentence still under way.
TEST(LineStatsTest, OnlyPlainEvidenceMakesTheLinePlainlyUnreadable) {
    // Rows are read against this snapshot: 229 bytes means 129 new ones, one more than the 128 a
    // sentence may hold before its CR LF.
    const Counts before{100, 5, 5, 1, 3, 3, 10};
    const struct {
        const char* what;
        Counts now;
        bool plainly;
    } cases[] = {
        {"a sentence under way", {140, 5, 5, 1, 3, 3, 10}, false},
        {"129 bytes without a line end", {229, 5, 5, 1, 3, 3, 10}, true},
        {"128 bytes without a line end", {228, 5, 5, 1, 3, 3, 10}, false},
        {"a sentence with a wrong checksum", {140, 6, 6, 2, 3, 3, 11}, false},
        {"a line that is no sentence", {130, 6, 5, 1, 3, 3, 11}, true},
        {"a readable sentence", {140, 6, 6, 1, 3, 3, 11}, false},
        {"nothing", before, false},
    };
    // No line under way is given here, so the counts alone decide.
    for (const auto& c : cases) EXPECT_EQ(linestats::PlainlyUnreadable(before, c.now, ""), c.plainly) << c.what;
    // The line under way: a sentence's start never holds a byte no sentence holds.
    const Counts garbage{103, 5, 5, 1, 3, 3, 10};
    // Only 3 bytes are new, far below the length limit, so in these checks the content of the line
    // under way decides.
    EXPECT_FALSE(linestats::PlainlyUnreadable(before, garbage, "$SDDPT,4."));
    EXPECT_TRUE(linestats::PlainlyUnreadable(before, garbage, std::string("\x86\x1e\xf0", 3)));
    // The length of 4 keeps the NUL in the string; built from the bare literal it would end after
    // "$SD" and look like a sentence's start.
    EXPECT_TRUE(linestats::PlainlyUnreadable(before, garbage, std::string("$SD\0", 4)));
    // The odd byte was already there at the first snapshot, so it says nothing about the time
    // since.
    EXPECT_FALSE(linestats::PlainlyUnreadable(before, before, "\x86")) << "no byte came: nothing arrives";
}

// The cause goes in after a semicolon, before the closing bracket. The depth and the seconds stay
// as they were.
TEST(LineStatsTest, TheCauseGoesInsideTheStaleMarksBrackets) {
    const std::string mark = "Bathyra 2.01 - Depth = 3.05 m (no data for 12 s)";
    EXPECT_EQ(linestats::WithCause(mark, Cause::Unreadable),
              "Bathyra 2.01 - Depth = 3.05 m (no data for 12 s; unreadable: wrong baud rate?)");
    EXPECT_EQ(linestats::WithCause(mark, Cause::NothingArrives),
              "Bathyra 2.01 - Depth = 3.05 m (no data for 12 s; nothing arrives: cable, port or sounder off?)");
    EXPECT_EQ(linestats::WithCause(mark, Cause::NoDepthSentence),
              "Bathyra 2.01 - Depth = 3.05 m (no data for 12 s; no DBT or DPT sentence: sounder output?)");
    EXPECT_EQ(linestats::WithCause(mark, Cause::ChecksumsWrong),
              "Bathyra 2.01 - Depth = 3.05 m (no data for 12 s; checksums wrong: sounder fault, or Verify Checksums)");
    // With no cause to name, the mark comes back unchanged.
    EXPECT_EQ(linestats::WithCause(mark, Cause::None), mark);
    // A title without a stale mark has no brackets to fill and is left alone, whatever the cause.
    EXPECT_EQ(linestats::WithCause("Bathyra 2.01", Cause::Unreadable), "Bathyra 2.01");
}

TEST(LineStatsTest, TheStatusLineNamesTheRateAndEveryCount) {
    // The last value, 60 line-end bytes for 30 lines, does not appear in the status text.
    const Counts c{2710, 30, 28, 1, 20, 19, 60};
    const std::string counts = ": 2710 B, 30 ln, 28 NMEA, 1 bad, 20 DBT/DPT, 19 sent";
    // The two flags choose only the prefix: neither gives the bare rate, the first a rate still
    // being tried, the second one found automatically. The counts read the same in all three.
    EXPECT_EQ(linestats::StatusText(c, 4800, false, false), "4800" + counts);
    EXPECT_EQ(linestats::StatusText(c, 9600, true, false), "Auto, trying 9600" + counts);
    EXPECT_EQ(linestats::StatusText(c, 38400, false, true), "Auto 38400" + counts);

    // Three days at 4800 baud: as short as the first hour.
    const Counts days{124416000, 2764800, 2764800, 0, 2764800, 2764799, 5529600};
    // 4800 baud at ten bits a byte is 480 bytes a second, or 124416000 in 259200 seconds. One
    // depth fewer was sent than received, a difference the shortened counts no longer show.
    EXPECT_EQ(linestats::StatusText(days, 4800, false, false),
              "4800: 124M B, 2.76M ln, 2.76M NMEA, 0 bad, 2.76M DBT/DPT, 2.76M sent");
}

// Counts up to 9999 appear in full; shortening starts at 10000. Cutting keeps a count from
// claiming more than came and from spilling into a fourth figure: 999999 gives 999k, not 1000k.
// The largest 64-bit value checks that the units reach far enough.
TEST(LineStatsTest, ALargeCountShowsThreeFiguresCutNeverRoundedUp) {
    const struct {
        std::uint64_t n;
        const char* shown;
    } cases[] = {
        {0, "0"},
        {9999, "9999"},
        {10000, "10.0k"},
        {10999, "10.9k"},
        {99999, "99.9k"},
        {100000, "100k"},
        {999999, "999k"},
        {1000000, "1.00M"},
        {1009999, "1.00M"},
        {1010000, "1.01M"},
        {12345678, "12.3M"},
        {999999999, "999M"},
        {UINT64_MAX, "18.4E"},
    };
    for (const auto& c : cases) EXPECT_EQ(linestats::ShortCount(c.n), c.shown) << c.n;
}

}  // namespace
