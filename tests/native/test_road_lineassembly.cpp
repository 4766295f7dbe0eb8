// Received bytes to lines: portions handed to the form's data-available
// handler, and the real-world recording streamed through the serial
// component's workers.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

#include "app/DepthDecoder.h"
#include "app/textutil.h"
#include "tests/native/support/depth_reference.h"
#include "tests/native/support/road_fixture.h"

using namespace commport;

using testsupport::RoadFixture;

namespace {

using LineAssemblyTest = RoadFixture;
using Strings = std::vector<std::string>;

// Bytes and count are separate so that a case can announce more or fewer bytes than it queues.
struct Portion {
    std::string bytes;
    int count = -1;  // Count passed to the handler; -1: the portion's size
};

struct AssemblyCase {
    const char* name;
    std::vector<Portion> portions;
    Strings lines;       // handed to ProcessLine, in order
    std::string rxLine;  // left over
};

// Portions go straight into the port's receive buffer and the handler is called by hand, so each
// portion ends exactly where the case says, and the lines are expected as soon as the calls
// return.
TEST_F(LineAssemblyTest, BytesBecomeLinesAtEveryCrOrLf) {
    using namespace std::string_literals;
    const std::string big(unit1::kMaxRxLine, 'a');
    // Cuts the text into pieces of at most 4096 bytes, the last one shorter; an empty text gives
    // no portion.
    auto chunks = [](const std::string& text) {
        std::vector<Portion> out;
        for (std::size_t at = 0; at < text.size(); at += 4096) out.push_back({text.substr(at, 4096)});
        return out;
    };
    auto join = [](std::vector<Portion> a, const std::vector<Portion>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Unclaimed bytes stay queued for the next call: with Count 0, "X\r" waits until the 4 of the
    // second call covers "X\rY\r"; with Count 3, "AB\r" is taken and "C\r" follows on a call that
    // queues nothing. In the last case the line is exactly at the cap when "b" arrives, so the old
    // bytes go and "b" itself opens the new line, giving "bc".
    const AssemblyCase cases[] = {
        {"CR LF", {{"$SDDPT,1.5\r\n"}}, {"$SDDPT,1.5"}, ""},
        {"LF alone", {{"A\n"}}, {"A"}, ""},
        {"CR alone", {{"A\rB\r"}}, {"A", "B"}, ""},
        {"LF CR is two ends too", {{"A\n\rB\n"}}, {"A", "B"}, ""},
        {"three portions", {{"$SDD"}, {"BT,1,f,2.5,M"}, {"\r\n"}}, {"$SDDBT,1,f,2.5,M"}, ""},
        {"no line end yet", {{"$SDDPT,"}, {"4"}}, {}, "$SDDPT,4"},
        {"Count 0 takes nothing", {{"X\r", 0}, {"Y\r", 4}}, {"X", "Y"}, ""},
        {"Count beyond the buffer", {{"B\r", 100}}, {"B"}, ""},
        {"Count short of the buffer", {{"AB\rC\r", 3}, {"", 2}}, {"AB", "C"}, ""},
        {"blank lines skipped", {{"\r\n  \r\n \n"}}, {}, ""},
        {"a tab is not blank", {{"\t\r\n"}}, {"\t"}, ""},
        {"no trimming", {{"  x  \r"}}, {"  x  "}, ""},
        {"every other byte kept", {{"\xff\x01\x7f"s + '\0' + "z\n"}}, {"\xff\x01\x7f"s + '\0' + "z"}, ""},
        {"a line at the cap is whole", join(chunks(big), {{"\r"}}), {big}, ""},
        {"past the cap the line starts again", join(chunks(big), {{"bc\r"}}), {"bc"}, ""},
    };
    auto& f = CreateForm();
    Start();
    for (const AssemblyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one form and one run, so the log and the unfinished line must be emptied
        // between them.
        f.Memo1->Clear();
        unit1::RxLine.clear();
        for (const Portion& p : c.portions) {
            CommPortTestAccess::QueueReceived(*f.CommPort1, p.bytes);
            // Zero is a real count here; only a negative one stands for the size.
            const auto count = p.count >= 0 ? p.count : static_cast<std::int32_t>(p.bytes.size());
            f.CommPort1DataAvail(f.CommPort1, count);
        }
        EXPECT_EQ(Logged(), c.lines);
        EXPECT_EQ(unit1::RxLine, c.rxLine);
        // Whatever Count left behind is taken by the next call.
        f.CommPort1DataAvail(f.CommPort1, 4096);
    }
}

// If Start kept the leftover, the second part would be logged as "$SDDBT,1,f,$SDDPT,3".
TEST_F(LineAssemblyTest, StartDropsAnUnfinishedLineStopKeepsIt) {
    auto& f = CreateForm();
    Start();
    CommPortTestAccess::QueueReceived(*f.CommPort1, "$SDDBT,1,f,");
    f.CommPort1DataAvail(f.CommPort1, 11);
    Stop();
    EXPECT_EQ(unit1::RxLine, "$SDDBT,1,f,");
    // Stop reports a depth of its own, which would otherwise precede the 3 expected below.
    host.depths.clear();
    Start();
    CommPortTestAccess::QueueReceived(*f.CommPort1, "$SDDPT,3\r");
    f.CommPort1DataAvail(f.CommPort1, 9);
    EXPECT_EQ(Logged(), Strings({"$SDDPT,3"}));
    EXPECT_EQ(host.depths, std::vector<double>{3});
}

// The exception must reach the handler's caller with the failed line still in RxLine, "rest" not
// appended to it, and the Processing flag down again.
TEST_F(LineAssemblyTest, ALineThatFailsStaysInTheLineAndEndsThatWorker) {
    auto& f = CreateForm();
    Start();
    host.throwOnSetDepth = true;
    CommPortTestAccess::QueueReceived(*f.CommPort1, "$SDDPT,3\rrest");
    EXPECT_THROW(f.CommPort1DataAvail(f.CommPort1, 13), std::runtime_error);
    EXPECT_EQ(unit1::RxLine, "$SDDPT,3");
    EXPECT_FALSE(unit1::Processing);
}

// The recording with mixed line ends, cut at random places into the
// driver's queue: every sentence is logged and decoded exactly once, in order.
TEST_F(LineAssemblyTest, ARecordingStreamedThroughTheWorkersArrivesWhole) {
    // Binary mode leaves line ends untranslated; getline removes only the LF.
    std::ifstream in(std::string(BATHYRA_DATA_DIR) + "/realworld-depth-sentences.nmea", std::ios::binary);
    Strings lines;
    for (std::string line; std::getline(in, line);)
        if (!textutil::IsBlank(line)) lines.push_back(line);
    // A file that fails to open yields no lines, and the comparisons below would then prove
    // nothing.
    ASSERT_GT(lines.size(), 40u);

    // The doubled end adds a blank line, which must not show up in the log.
    const char* ends[] = {"\r\n", "\n", "\r", "\r\n\r\n"};
    std::string stream;
    Strings expectedLog;
    std::vector<double> expectedDepths;
    std::string lastSentence;
    for (int repeat = 0; repeat < 5; ++repeat) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            stream += lines[i] + ends[(i + repeat) % 4];
            expectedLog.push_back(lines[i]);
            const auto kind = testsupport::ReferenceKind(lines[i]);
            // Other sentences are expected in the log but add no depth.
            if (kind == depth::SentenceKind::None) continue;
            expectedDepths.push_back(testsupport::ReferenceDepth(lines[i], kind));
            lastSentence = lines[i];
        }
    }
    auto& f = CreateForm();
    Start();
    // The fixed seed makes the cuts the same in every run.
    std::mt19937 random(20261215);
    for (std::size_t at = 0; at < stream.size();) {
        // Between 1 and 40 bytes, limited to what is left; never 0, so the loop ends.
        const std::size_t n = std::min<std::size_t>(1 + random() % 40, stream.size() - at);
        Send(std::string_view(stream).substr(at, n));
        at += n;
        // Pumping after only some of the pieces lets input pile up at times and be handled at once
        // at others.
        if (random() % 4 == 0) PumpFor(std::chrono::milliseconds(random() % 3));
    }
    ASSERT_TRUE(PumpUntil([&] { return Logged().size() >= expectedLog.size(); }, std::chrono::seconds(20)))
        << Logged().size() << " of " << expectedLog.size() << " lines";
    // Extra time for surplus lines to arrive, since the wait above ends as soon as the expected
    // number is there.
    PumpFor(std::chrono::milliseconds(250));
    EXPECT_EQ(Logged(), expectedLog);
    ASSERT_EQ(host.depths.size(), expectedDepths.size());
    for (std::size_t i = 0; i < expectedDepths.size(); ++i) {
        // Bit for bit: -777 and NaN-free values alike.
        EXPECT_EQ(std::memcmp(&host.depths[i], &expectedDepths[i], sizeof(double)), 0) << "depth " << i;
    }
    // The edit holds the last sentence that carried a depth, even if other lines followed it.
    EXPECT_EQ(f.Edit1->Text(), lastSentence);
}

}  // namespace
