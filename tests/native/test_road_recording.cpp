// The recording on the whole road, from the far end of COM1 to the disk:
// every line with its receive time, a CSV row per host call with the offset
// and the filter's mark, files per run, and a folder Start will not take.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/native/NativeUi.h"
#include "framework/Timer.h"
#include "tests/native/support/pump.h"
#include "tests/native/support/road_fixture.h"

namespace {

using Strings = std::vector<std::string>;

class RecordingRoadTest : public testsupport::RoadFixture {
protected:
    std::string Folder() const { return (dir / "records").string(); }
    // The lines of a file, CR LF removed.
    static Strings FileLines(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        Strings lines;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    // The run's files, once the writer has made and named them: it does so
    // on its own thread, some time after the run's first line.
    recording::RecordPaths RunPaths() {
        const auto named = [this] { return !form->Recording.Paths().csv.empty(); };
        EXPECT_TRUE(PumpUntil(named, std::chrono::seconds(10))) << "the writer named no files";
        return form->Recording.Paths();
    }
    // The file once the writer has handed it `count` lines (at Stop's
    // closing at the latest).
    static Strings WaitForLines(const std::string& path, std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        Strings lines = FileLines(path);
        while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            lines = FileLines(path);
        }
        return lines;
    }
};

TEST_F(RecordingRoadTest, EveryLineAndEveryDepthSentReachTheFiles) {
    WriteSettings("[System]\r\nSpike Filter=1\r\n");
    auto& f = CreateForm();
    f.cRecord->SetText(Folder());
    f.cOffset->SetText("0.3");
    Start();
    const Strings lines = {"$GPGLL,4916.45,N,12311.12,W,225444,A*31",
                           "$SDDPT,4.5,0.3*55",
                           "$SDDPT,4.5,0.3*55",
                           "$SDDPT,4.5,0.3*55",
                           "$SDDPT,4.5,0.3*55",
                           "$SDDPT,45.0,0.3*65",
                           "$SDDBT,,f,,M,,F",
                           std::string("$XX\0\x85\xff,\"q\"", 10),
                           "$SDDPT,4.6,0.3*56"};
    std::string stream;
    for (const std::string& line : lines) stream += line + "\r\n";
    Send(stream);
    ASSERT_TRUE(PumpUntilDepths(6));
    ASSERT_TRUE(PumpUntil([&] { return Logged().size() == lines.size(); }, std::chrono::seconds(10)));
    const auto [raw, csv] = RunPaths();
    Stop();

    // The raw file: each line as received, behind a tag block with its time.
    const Strings recorded = WaitForLines(raw, lines.size());
    ASSERT_EQ(recorded.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(recorded[i].substr(0, 4), "\\c:1") << i;
        EXPECT_EQ(recorded[i].substr(recorded[i].find('\\', 1) + 1), lines[i]) << i;
    }
    // The CSV: a row per host call, with the sounder's depth, the offset and
    // the filter's mark; the spike has none, as it had no call.
    const Strings rows = WaitForLines(csv, 7);
    ASSERT_EQ(rows.size(), 1 + Calls("kelSetDepth").size() - 1) << "Stop's 0 is no depth";
    EXPECT_EQ(rows[0], "time_utc,depth_m,sounder_depth_m,offset_m,filter,sentence");
    const Strings expected = {
        "4.8,4.5,0.3,kept,\"$SDDPT,4.5,0.3*55\"", "4.8,4.5,0.3,kept,\"$SDDPT,4.5,0.3*55\"",
        "4.8,4.5,0.3,kept,\"$SDDPT,4.5,0.3*55\"", "4.8,4.5,0.3,kept,\"$SDDPT,4.5,0.3*55\"",
        "-777,-777,,kept,\"$SDDBT,,f,,M,,F\"",    "4.8999999999999995,4.6,0.3,kept,\"$SDDPT,4.6,0.3*56\""};
    ASSERT_EQ(rows.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string& row = rows[i + 1];
        EXPECT_EQ(row.substr(row.find(',') + 1), expected[i]) << row;
    }
    // A second run: a new pair of files.
    Start();
    Send("$SDDPT,4.5,0.3*55\r\n");
    ASSERT_TRUE(PumpUntilDepths(7 + 1));
    const std::string second = RunPaths().raw;
    EXPECT_NE(second, raw);
    Stop();
    EXPECT_EQ(WaitForLines(second, 1).size(), 1u);
    EXPECT_EQ(FileLines(raw).size(), lines.size()) << "the first run's file is left as it was";
}

// A line that comes while the message dispatch of another runs is only
// logged, yet recorded: after the line it interrupted, and with no row.
TEST_F(RecordingRoadTest, ALineDuringTheDispatchIsRecordedAfterTheLineItInterrupted) {
    auto& f = CreateForm();
    f.cRecord->SetText(Folder());
    Start();
    int dispatches = 0;
    vcl::native::SetProcessMessagesHook([&] {
        if (++dispatches == 1) f.ProcessLine("$SDDPT,9.9,0");
    });
    f.ProcessLine("$SDDPT,1.5,0");
    vcl::native::SetProcessMessagesHook({});
    const recording::RecordPaths paths = RunPaths();
    Stop();
    const Strings raw = WaitForLines(paths.raw, 2);
    ASSERT_EQ(raw.size(), 2u);
    EXPECT_EQ(raw[0].substr(raw[0].find('\\', 1) + 1), "$SDDPT,1.5,0");
    EXPECT_EQ(raw[1].substr(raw[1].find('\\', 1) + 1), "$SDDPT,9.9,0");
    const Strings rows = WaitForLines(paths.csv, 2);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].substr(rows[1].find(',') + 1), "1.5,1.5,,,\"$SDDPT,1.5,0\"");
}

// The session ends during a run: what came is in the files, closed within
// the bounded wait, and nothing waits for the user.
TEST_F(RecordingRoadTest, TheSessionsEndClosesTheFilesWithoutABox) {
    auto& f = CreateForm();
    f.cRecord->SetText(Folder());
    vcl::native::ShownMessages().clear();
    Start();
    Send("$SDDPT,4.5,0.3*55\r\n$SDDPT,4.6,0.3*56\r\n");
    ASSERT_TRUE(PumpUntilDepths(2));
    vcl::Application->EndSession();
    EXPECT_TRUE(vcl::Application->Terminated());
    vcl::Application->ClearTerminated();
    // Named by the writer once it has made the files: only now is it sure to have.
    const std::string raw = f.Recording.Paths().raw;
    ASSERT_FALSE(raw.empty()) << "the files were made before the end returned";
    EXPECT_EQ(FileLines(raw).size(), 2u) << "closed, with every line, before the end returned";
    EXPECT_TRUE(vcl::native::ShownMessages().empty());
    EXPECT_NE(ReadSettings().find("Record Folder=" + Folder()), std::string::npos);
}

// A relative folder would land where the program runs: Start names it and
// does nothing else.
TEST_F(RecordingRoadTest, StartRefusesAFolderThatIsNoFullPath) {
    auto& f = CreateForm();
    vcl::native::ShownMessages().clear();
    f.cRecord->SetText("records");
    host.calls.clear();
    f.bStart->Click();
    ASSERT_EQ(vcl::native::ShownMessages().size(), 1u);
    EXPECT_NE(vcl::native::ShownMessages()[0].text.find("\"records\" is not a full path"), std::string::npos);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_FALSE(f.CommPort1->Connected());
}

// The folder cannot be made: the status line says so once, no box, and the
// depths go on to the host.
TEST_F(RecordingRoadTest, AFailingDiskIsNamedOnTheStatusLineAndTheRunGoesOn) {
    auto& f = CreateForm();
    { std::ofstream(dir / "plain-file") << "x"; }
    f.cRecord->SetText((dir / "plain-file" / "records").string());
    vcl::native::ShownMessages().clear();
    Start();
    Send("$SDDPT,4.5,0.3*55\r\n$SDDPT,4.6,0.3*56\r\n");
    ASSERT_TRUE(PumpUntilDepths(2));
    ASSERT_TRUE(PumpUntil(
        [&] {
            f.ShowLineStatus(vcl::TickCount());
            return f.LineStatus->Text().find("plain-file") != std::string::npos;
        },
        std::chrono::seconds(10)))
        << f.LineStatus->Text();
    EXPECT_TRUE(vcl::native::ShownMessages().empty());
    Stop();

    // The next run records: its status line tells of it, not of the failure before.
    f.cRecord->SetText(Folder());
    Start();
    Send("$SDDPT,4.5,0.3*55\r\n");
    ASSERT_TRUE(PumpUntilDepths(3));
    ASSERT_TRUE(PumpUntil(
        [&] {
            f.ShowLineStatus(vcl::TickCount());
            return f.LineStatus->Text().find("recorded 1") != std::string::npos;
        },
        std::chrono::seconds(10)))
        << f.LineStatus->Text();
    EXPECT_EQ(f.LineStatus->Text().find("plain-file"), std::string::npos) << f.LineStatus->Text();
    Stop();
}

}  // namespace
