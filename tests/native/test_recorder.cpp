// The recording: its formats against texts worked out by hand; the recorder
// end to end on a disk in memory that can refuse or hang, where every wait
// has a deadline and a watchdog; and once on real files.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/recording/LocalTime.h"
#include "app/recording/RecordFormat.h"
#include "app/recording/Recorder.h"
#include "framework/native/NativeThreads.h"
#include "tests/native/support/watchdog.h"

using namespace std::chrono_literals;
using namespace recording;

namespace {

// Checks the recording from its text formats up to whole runs. The format tests compare appended
// bytes with literal texts; the recorder tests then build their expected files with those same
// format functions, so they rest on the first group. In the recorder tests the main thread queues
// lines and rows while a writer thread puts them on a ScriptedDisk, whose mutex guards what both
// threads share. Effects of the writer are therefore awaited with Finish or WaitUntil before they
// are checked. The last test repeats the path on real files.
constexpr std::string_view kDbt = "$SDDBT,7.8,f,2.4,M,1.3,F*0D";

// Bytes a line may hold besides CR and LF: NUL, and 0x80 to 0xFF.
std::string OddBytes() {
    // The length 8 is given because a plain C string would end at the NUL after "$SD".
    std::string line("$SD\0DBT,", 8);
    // An int counter, since an unsigned char could never exceed 0xFF and the loop would not end.
    // With the 8 bytes before and the NUL after, the line is 137 bytes long.
    for (int byte = 0x80; byte <= 0xFF; ++byte) line += static_cast<char>(byte);
    return line + '\0';
}

// ---- formats ---------------------------------------------------------------

TEST(RecordFormat, RawLineKeepsEveryByteBehindATagBlockOfMilliseconds) {
    // The two hex digits are the XOR of the characters between the backslash and the star. For
    // time 0, 'c' and ':' give 0x59, and thirteen '0' characters leave one 0x30 over, so the sum
    // is 0x69. The padding to 13 digits keeps the tag block at a fixed width.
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
        // Text already in `out` must survive: the function appends and does not replace, which
        // lets entries be gathered in one buffer.
        std::string out = "before";
        AppendRawLine(out, kDbt, c.unixMs);
        EXPECT_EQ(out, "before" + std::string(c.tag) + std::string(kDbt) + "\r\n") << c.unixMs;
    }
    std::string out;
    AppendRawLine(out, OddBytes(), 1766024133123);
    EXPECT_EQ(out, "\\c:1766024133123*68\\" + OddBytes() + "\r\n");
}

TEST(RecordFormat, UtcTimeToTheMillisecondAcrossDaysAndYears) {
    // The pairs sit one millisecond either side of a change of year or month, where a slip in the
    // day count would show. 2000 has a leap day, being divisible by 400. Times before 1970 or
    // after 9999 are held at the ends, which keeps the year at four digits.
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
    // The sentence is quoted even when empty, the mark only when it holds a comma or a quote, and
    // quotes inside are doubled. A missing offset leaves its field empty rather than 0. The sum
    // 2.4 + 0.3 is written as 2.6999999999999997, the digits needed to read the same double back.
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
    // Includes the smallest positive double, 5e-324, and the largest finite one, where too few
    // digits or a fixed notation would lose the value.
    for (const double depth :
         {0.1, 2.4 + 0.3, 1.0 / 3, -777.0, 1e-7, 12345.678901234567, 5e-324, 1.7976931348623157e308}) {
        std::string out;
        AppendCsvRow(out, {0, depth, 0, std::nullopt, "", ""});
        // The depth is the second field, so it starts after the first comma; strtod stops by
        // itself at the next one.
        const std::size_t field = out.find(',') + 1;
        EXPECT_EQ(std::strtod(out.c_str() + field, nullptr), depth) << out;
    }
}

TEST(RecordFormat, FileNamesCarryTheLocalTimeAndTheAttempt) {
    // The milliseconds do not reach the name, so two runs within one second ask for the same file.
    // The attempt number tells them apart, and attempt 1 adds nothing.
    const CivilTime start{2026, 12, 18, 2, 15, 33, 123};
    EXPECT_EQ(FileName(start, 1, kRawExtension), "Bathyra-20261218-021533.nmea");
    EXPECT_EQ(FileName(start, 2, kCsvExtension), "Bathyra-20261218-021533-2.csv");
    EXPECT_EQ(FileName({2027, 1, 1, 0, 0, 0, 0}, 12, kRawExtension), "Bathyra-20270101-000000-12.nmea");
}

TEST(RecordFormat, LocalTimeFollowsTheZone) {
    ::setenv("TZ", "XST-2", 1);  // two hours east of UTC, no summer time
    ::tzset();
    // At two hours east the local day changes at 22:00 UTC, which the second and third rows
    // straddle. Unlike AppendUtcTime, LocalTime does not hold a negative time at 1970: -1 becomes
    // 01:59:59.999 local.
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
        // The fields are compared as vectors of int, so a failure prints the seven values side by
        // side.
        EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond}),
                  std::vector<int>({c.local.year, c.local.month, c.local.day, c.local.hour, c.local.minute,
                                    c.local.second, c.local.millisecond}))
            << c.unixMs;
    }
    ::unsetenv("TZ");
    ::tzset();
}

// ---- the recorder on a scripted disk -------------------------------------------

// Files in memory, joined with '/'. It can refuse folders, new files or
// writes with a reason, and hang every call until it is told to go on.
class ScriptedDisk final : public RecordFiles {
public:
    // Takes no lock and does not pass the gate, as it reads no state of the disk; paths can be
    // formed even while the disk hangs.
    std::string PathIn(const std::string& folder, std::string_view name) const override {
        return folder + "/" + std::string(name);
    }
    bool MakeFolder(const std::string& folder, std::string& error) override {
        std::unique_lock lock(mutex_);
        // The gate comes before the refusal is read, so a script changed during a hang decides the
        // outcome once the call goes on.
        Gate(lock);
        if (!refuseFolders_.empty()) return Refuse(refuseFolders_, error);
        folders_.push_back(folder);
        return true;
    }
    // A taken name is reported as Exists before a scripted refusal is looked at. The caller can
    // answer Exists with another name, while Failed carries a reason in `error`.
    Created CreateNew(const std::string& path, std::unique_ptr<RecordFile>& file, std::string& error) override {
        std::unique_lock lock(mutex_);
        Gate(lock);
        if (files_.count(path)) return Created::Exists;
        if (!refuseCreates_.empty()) {
            Refuse(refuseCreates_, error);
            return Created::Failed;
        }
        // Makes an empty entry, so the name is taken from now on even if nothing is ever written
        // to it.
        files_[path];
        created_.push_back(path);
        file = std::make_unique<File>(*this, path);
        return Created::Yes;
    }

    // For the three Refuse calls an empty reason means no refusal, which is what Heal relies on.
    void RefuseFolders(std::string reason) { Script(refuseFolders_, std::move(reason)); }
    void RefuseCreates(std::string reason) { Script(refuseCreates_, std::move(reason)); }
    void RefuseWrites(std::string reason) { Script(refuseWrites_, std::move(reason)); }
    // Lifts the refusals one after another, each under its own lock. It does not end a hang; GoOn
    // does that.
    void Heal() {
        RefuseFolders({});
        RefuseCreates({});
        RefuseWrites({});
    }
    void Hang() { Script(hang_, true); }
    // The flag is changed under the mutex and the waiters are woken afterwards. A call that is
    // just about to wait therefore either sees the new value or gets the wake-up.
    void GoOn() {
        Script(hang_, false);
        gate_.notify_all();
    }

    std::vector<std::string> Folders() const { return Read(folders_); }
    std::vector<std::string> Created() const { return Read(created_); }
    // A look from the test's side: it takes the lock but skips the gate, so it works during a
    // hang. A file that does not exist reads as empty, so compare Created() where the difference
    // matters.
    std::string Content(const std::string& path) const {
        std::lock_guard lock(mutex_);
        const auto found = files_.find(path);
        return found == files_.end() ? std::string() : found->second.bytes;
    }
    bool Closed(const std::string& path) const {
        std::lock_guard lock(mutex_);
        const auto found = files_.find(path);
        return found != files_.end() && found->second.closed;
    }

private:
    struct Stored {
        std::string bytes;
        bool closed = false;
    };

    // An open file is only a reference to the disk and a path; its bytes live in `files_`, where
    // they can still be read after the File is gone. The disk must outlive it.
    class File final : public RecordFile {
    public:
        File(ScriptedDisk& disk, std::string path) : disk_(disk), path_(std::move(path)) {}
        bool Append(std::string_view bytes, std::string& error) override {
            std::unique_lock lock(disk_.mutex_);
            disk_.Gate(lock);
            Stored& file = disk_.files_.at(path_);
            // Runs on the writer's thread: an append after Close is marked as a failure of the
            // test, whatever the recorder reports.
            EXPECT_FALSE(file.closed) << path_;
            // A refused write stores nothing, not even a part of the bytes.
            if (!disk_.refuseWrites_.empty()) return disk_.Refuse(disk_.refuseWrites_, error);
            file.bytes.append(bytes);
            return true;
        }
        // Can hang but is never refused, so RefuseWrites leaves closing alone.
        bool Close(std::string&) override {
            std::unique_lock lock(disk_.mutex_);
            disk_.Gate(lock);
            disk_.files_.at(path_).closed = true;
            return true;
        }

    private:
        ScriptedDisk& disk_;
        std::string path_;
    };

    // Called with the mutex held. The wait releases it, so during a hang the test can still read
    // the disk and call GoOn; holding it would deadlock both threads.
    void Gate(std::unique_lock<std::mutex>& lock) {
        gate_.wait(lock, [this] { return !hang_; });
    }
    // Returns false so that a bool caller can pass the result straight on. `reason` refers to a
    // guarded field, so the caller holds the lock.
    static bool Refuse(const std::string& reason, std::string& error) {
        error = reason;
        return false;
    }
    // Changes to the script go through here under the mutex, since the writer may be reading the
    // same field.
    template <class T>
    void Script(T& field, T value) {
        std::lock_guard lock(mutex_);
        field = std::move(value);
    }
    // Returns a copy made under the lock; a reference would let the test read a vector while the
    // writer adds to it.
    template <class T>
    T Read(const T& field) const {
        std::lock_guard lock(mutex_);
        return field;
    }

    mutable std::mutex mutex_;
    std::condition_variable gate_;
    bool hang_ = false;
    std::string refuseFolders_;
    std::string refuseCreates_;
    std::string refuseWrites_;
    std::vector<std::string> folders_;
    std::vector<std::string> created_;
    std::map<std::string, Stored> files_;
};

// 2026-12-18T02:15:33.123Z; at two hours east of UTC, 04:15:33.
constexpr std::int64_t kStart = 1797560133123;
// 19 h 44 min 26.877 s after kStart, whose local time is 04:15:33.123.
constexpr std::int64_t kLocalMidnight = 1797631200000;  // 2026-12-19 00:00 local
// The stem of the file names for a run started at kStart: local time, without folder or extension.
constexpr std::string_view kRun = "Bathyra-20261218-041533";

// Polls for effects of the writer's thread that have no call to wait on. The condition is tried
// before the deadline is looked at, so it is checked at least once.
bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::string Raw(std::initializer_list<std::pair<std::string_view, std::int64_t>> lines) {
    std::string out;
    for (const auto& [line, unixMs] : lines) AppendRawLine(out, line, unixMs);
    return out;
}

// Begins with the header, so Csv({}) is the content of a file that got no rows.
std::string Csv(std::initializer_list<DepthRow> rows) {
    std::string out(kCsvHeader);
    for (const DepthRow& row : rows) AppendCsvRow(out, row);
    return out;
}

// Gives each test its own disk, a clock set by hand and a watchdog. A recorder is made in the
// test's body and so is destroyed before these members, which its clock reads through `this`.
class RecorderTest : public ::testing::Test {
protected:
    // The machine's zone does not matter: local time is two hours east.
    static CivilTime Local(std::int64_t unixMs) { return UtcTime(unixMs + 2 * 3'600'000); }

    // The recorder takes the disk that `disk` points to at this moment; replacing it later needs a
    // new recorder. A small `queueBytes` makes the queue run round or fill quickly.
    std::unique_ptr<Recorder> Make(std::size_t queueBytes = Recorder::kQueueBytes) {
        return std::make_unique<Recorder>(disk, RecorderClock{[this] { return now; }, &Local}, queueBytes);
    }
    static std::string In(std::string_view name) { return "rec/" + std::string(name); }

    testsupport::Watchdog watchdog{std::chrono::seconds(90)};
    std::shared_ptr<ScriptedDisk> disk = std::make_shared<ScriptedDisk>();
    std::int64_t now = kStart;  // the main thread's: read at Start
};

TEST_F(RecorderTest, LinesAndRowsArriveInOrderThroughAQueueThatRunsRound) {
    constexpr std::size_t kQueue = 4096;
    auto recorder = Make(kQueue);
    recorder->Start("rec");
    EXPECT_TRUE(recorder->Active());
    // Each entry offered until the queue takes it: the writer empties it meanwhile.
    const auto offer = [&](const std::function<void()>& entry) {
        // The comma runs the entry first and compares the drop count afterwards. A changed count
        // means the queue was full and the entry was not taken, so it is offered again; an
        // unchanged one means it went in exactly once. This works because only this thread adds
        // entries.
        for (std::uint64_t dropped = recorder->Dropped(); entry(), recorder->Dropped() != dropped;
             dropped = recorder->Dropped())
            std::this_thread::yield();
    };
    std::string raw;
    std::string csv(kCsvHeader);
    std::vector<std::string> lines;
    std::vector<std::string> marks;
    for (int i = 0; i < 2000; ++i) {
        // Lengths change from line to line, with 0 to 299 filler characters and 137 odd bytes on
        // each seventh, so entries meet the end of the queue at many different positions.
        lines.push_back("$SDDBT," + std::to_string(i) + "," + std::string(static_cast<std::size_t>(i % 300), 'x') +
                        (i % 7 == 0 ? OddBytes() : ""));
        marks.push_back(i % 3 ? "" : "m" + std::to_string(i));
    }
    for (int i = 0; i < 2000; ++i) {
        const std::int64_t at = kStart + i;
        AppendRawLine(raw, lines[i], at);
        // Odd entries are lines only, even ones a line with a depth: 2000 raw lines and 1000 rows
        // in total.
        if (i % 2) {
            offer([&] { recorder->Line(lines[i], at); });
            continue;
        }
        // Among the even entries, i = 2, 6, 10 and so on carry an offset, and 0, 4, 8 and so on do
        // not.
        const std::optional<double> offset = i % 4 ? std::optional<double>(0.3) : std::nullopt;
        const DepthRow row{at, i * 0.01, i * 0.01 - 0.3, offset, marks[i], lines[i]};
        offer([&] { recorder->LineAndDepth(row); });
        AppendCsvRow(csv, row);
    }
    // Makes sure the data is many times the size of the queue; otherwise the test could pass
    // without the queue running round.
    EXPECT_GT(raw.size() + csv.size(), 20 * kQueue);
    EXPECT_TRUE(recorder->Finish(20s));
    EXPECT_EQ(disk->Folders(), std::vector<std::string>{"rec"});
    const RecordPaths paths{In(std::string(kRun) + ".nmea"), In(std::string(kRun) + ".csv")};
    EXPECT_EQ(disk->Created(), std::vector<std::string>({paths.raw, paths.csv}));
    // Compared inside EXPECT_TRUE, so a mismatch prints the short message and not two texts of
    // several hundred kilobytes.
    EXPECT_TRUE(disk->Content(paths.raw) == raw) << "the raw file differs";
    EXPECT_TRUE(disk->Content(paths.csv) == csv) << "the CSV file differs";
    EXPECT_TRUE(disk->Closed(paths.raw) && disk->Closed(paths.csv));
    EXPECT_EQ(recorder->Written(), 2000u);
    EXPECT_EQ(recorder->RowsWritten(), 1000u);
    EXPECT_EQ(recorder->Paths().raw, paths.raw);
    EXPECT_FALSE(recorder->Active());
}

TEST_F(RecorderTest, LinesReachTheDiskDuringTheRun) {
    auto recorder = Make();
    recorder->Start("rec");
    recorder->Line(kDbt, kStart);
    const std::string path = In(std::string(kRun) + ".nmea");
    EXPECT_TRUE(WaitUntil([&] { return disk->Content(path) == Raw({{kDbt, kStart}}); }));
    // Waited for separately, as the count may rise only after the bytes are on the disk.
    EXPECT_TRUE(WaitUntil([&] { return recorder->Written() == 1; }));
    EXPECT_FALSE(disk->Closed(path));
}

TEST_F(RecorderTest, EachRunAndEachLocalDayHaveAPairOfTheirOwn) {
    auto recorder = Make();
    // From two seconds before local midnight into the next day.
    now = kLocalMidnight - 2000;
    recorder->Start("rec");
    // The entry's own time picks the day, not the clock: `now` stays before midnight, yet $B, half
    // a second past it, goes to the second pair.
    recorder->LineAndDepth({kLocalMidnight - 1, 1, 1, std::nullopt, "", "$A"});
    recorder->LineAndDepth({kLocalMidnight + 500, 2, 2, std::nullopt, "", "$B"});
    recorder->Stop();
    const std::string day1 = In("Bathyra-20261218-235958");
    const std::string day2 = In("Bathyra-20261219-000000");
    // Stop does not wait for the writer, hence the wait here. The second day's CSV is taken as the
    // last file to close, so the next line can check the other three at once.
    ASSERT_TRUE(WaitUntil([&] { return disk->Closed(day2 + ".csv"); })) << "Stop did not close the files";
    EXPECT_TRUE(disk->Closed(day1 + ".nmea") && disk->Closed(day1 + ".csv") && disk->Closed(day2 + ".nmea"));
    EXPECT_EQ(recorder->Paths().csv, day2 + ".csv");
    EXPECT_FALSE(recorder->Active());

    // A run with no folder records nothing and counts nothing.
    recorder->Start("");
    recorder->Line("$C", kLocalMidnight + 600);
    EXPECT_FALSE(recorder->Active());
    // The sum is 0 although the run before wrote two lines: the counts start again with each
    // Start.
    EXPECT_EQ(recorder->Dropped() + recorder->Discarded() + recorder->Written(), 0u);
    recorder->Stop();

    // Started in the second that the day's continuation is named for: its names are taken.
    now = kLocalMidnight + 600;
    recorder->Start("rec");
    recorder->Line("$D", kLocalMidnight + 700);
    EXPECT_TRUE(recorder->Finish(20s));
    EXPECT_EQ(recorder->Written(), 1u);
    // Both files of the pair get the same attempt number, so they can be matched by name.
    const std::string again = day2 + "-2";
    EXPECT_EQ(disk->Created(), std::vector<std::string>({day1 + ".nmea", day1 + ".csv", day2 + ".nmea", day2 + ".csv",
                                                         again + ".nmea", again + ".csv"}));
    EXPECT_EQ(disk->Content(day1 + ".nmea"), Raw({{"$A", kLocalMidnight - 1}}));
    EXPECT_EQ(disk->Content(day1 + ".csv"), Csv({{kLocalMidnight - 1, 1, 1, std::nullopt, "", "$A"}}));
    EXPECT_EQ(disk->Content(day2 + ".nmea"), Raw({{"$B", kLocalMidnight + 500}}));
    EXPECT_EQ(disk->Content(day2 + ".csv"), Csv({{kLocalMidnight + 500, 2, 2, std::nullopt, "", "$B"}}));
    EXPECT_EQ(disk->Content(again + ".nmea"), Raw({{"$D", kLocalMidnight + 700}}));
    // The CSV file is made with its header even when the run brings no depth.
    EXPECT_EQ(disk->Content(again + ".csv"), Csv({}));
    EXPECT_TRUE(disk->Closed(again + ".nmea") && disk->Closed(again + ".csv"));
}

TEST_F(RecorderTest, RunsQueuedBehindAHungDiskStayApart) {
    auto recorder = Make();
    disk->Hang();
    recorder->Start("rec");
    recorder->Line("$A", kStart);
    recorder->Stop();
    // The clock moves on before the disk has made a single file. That the first pair is still
    // named 041533 shows that the start time is taken in Start and not when the writer gets to it.
    now = kStart + 1000;
    recorder->Start("rec");
    recorder->LineAndDepth({kStart + 1000, 3, 3, std::nullopt, "", "$B"});
    disk->GoOn();
    EXPECT_TRUE(recorder->Finish(20s));
    const std::string first = In(kRun);
    const std::string second = In("Bathyra-20261218-041534");
    EXPECT_EQ(disk->Created(),
              std::vector<std::string>({first + ".nmea", first + ".csv", second + ".nmea", second + ".csv"}));
    EXPECT_EQ(disk->Content(first + ".nmea"), Raw({{"$A", kStart}}));
    EXPECT_EQ(disk->Content(first + ".csv"), Csv({}));
    EXPECT_EQ(disk->Content(second + ".nmea"), Raw({{"$B", kStart + 1000}}));
    EXPECT_EQ(disk->Content(second + ".csv"), Csv({{kStart + 1000, 3, 3, std::nullopt, "", "$B"}}));
    EXPECT_EQ(recorder->Written(), 1u);  // the second run's
}

TEST_F(RecorderTest, AHungDiskFillsTheQueueDropsWhatFollowsAndHoldsNobody) {
    auto recorder = Make(8192);
    disk->Hang();
    recorder->Start("rec");
    std::vector<std::string> lines;
    for (int i = 0; i < 1000; ++i) {
        lines.push_back("$SDDPT," + std::to_string(i) + ",0.4*55");
        recorder->Line(lines.back(), kStart + i);
    }
    // No line waits for room: each is either in the queue or counted as dropped, so the difference
    // is what was taken.
    const std::uint64_t kept = lines.size() - recorder->Dropped();
    EXPECT_GT(kept, 10u);
    EXPECT_LT(kept, lines.size());
    // A full queue costs lines but does not end the recording.
    EXPECT_TRUE(recorder->Active());
    // A Finish that runs out of time returns false and leaves the queue as it is; the second
    // Finish below still gets the kept lines written.
    EXPECT_FALSE(recorder->Finish(100ms));  // the disk still hangs

    disk->GoOn();
    EXPECT_TRUE(recorder->Finish(20s));
    std::string raw;
    // Expects the kept lines to be the first ones without a gap, each with the time it was given
    // when queued.
    for (std::uint64_t i = 0; i < kept; ++i) AppendRawLine(raw, lines[i], kStart + static_cast<std::int64_t>(i));
    EXPECT_TRUE(disk->Content(In(std::string(kRun) + ".nmea")) == raw) << "not the lines the queue took";
    EXPECT_EQ(recorder->Written(), kept);
}

TEST_F(RecorderTest, AFailingDiskStopsTheRunsRecordingOnceAndTheNextRunRecordsAgain) {
    const struct {
        // A pointer to the member function that scripts the refusal, so one loop body serves the
        // three kinds of failure.
        void (ScriptedDisk::*refuse)(std::string);
        std::string_view reason;
        std::string_view failure;
    } cases[] = {
        {&ScriptedDisk::RefuseFolders, "Permission denied", "cannot make the folder rec: Permission denied"},
        {&ScriptedDisk::RefuseCreates, "Read-only file system",
         "cannot create rec/Bathyra-20261218-041533.nmea: Read-only file system"},
        {&ScriptedDisk::RefuseWrites, "No space left on device",
         "cannot write rec/Bathyra-20261218-041533.nmea: No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        // A fresh disk for each case, set before Make because the recorder keeps the one it is
        // given.
        disk = std::make_shared<ScriptedDisk>();
        now = kStart;
        auto recorder = Make();
        ((*disk).*c.refuse)(std::string(c.reason));
        recorder->Start("rec");
        recorder->Line("$A", kStart);
        // The failure arises on the writer's thread, some time after Line has returned.
        ASSERT_TRUE(WaitUntil([&] { return recorder->Failure().number == 1; }));
        EXPECT_EQ(recorder->Failure().text, "recording stopped: " + std::string(c.failure));
        EXPECT_FALSE(recorder->Active());
        recorder->Line("$B", kStart + 1);
        recorder->LineAndDepth({kStart + 1, 1, 1, std::nullopt, "", "$C"});
        recorder->Stop();
        // Three lines: $A, queued before the failure was known, then $B and $C, which came after
        // it. They count as discarded, not as dropped, which is kept for a full queue.
        EXPECT_TRUE(WaitUntil([&] { return recorder->Discarded() == 3; })) << recorder->Discarded();
        EXPECT_EQ(recorder->Written() + recorder->Dropped(), 0u);

        disk->Heal();
        // One second later, so the new run gets the name 041534 and cannot meet a file left by the
        // failed one.
        now = kStart + 1000;
        recorder->Start("rec");
        EXPECT_TRUE(recorder->Active());
        recorder->Line("$C", kStart + 1000);
        EXPECT_TRUE(recorder->Finish(20s));
        // Still 1: the number counts failures over the recorder's life and a new Start does not
        // reset it, so a caller can tell a new failure from one already seen.
        EXPECT_EQ(recorder->Failure().number, 1u);
        EXPECT_EQ(disk->Content(In("Bathyra-20261218-041534.nmea")), Raw({{"$C", kStart + 1000}}));
    }
}

TEST_F(RecorderTest, NoThreadToWriteWithIsAFailureOfThatRunOnly) {
    auto recorder = Make();
    // Set after the recorder is made and before Start, as it is Start that needs the thread. The
    // next Start tries again and gets one.
    vcl::native::FailThreadStarts(1, 0);
    recorder->Start("rec");
    // No wait is needed: this failure is known when Start returns.
    EXPECT_FALSE(recorder->Active());
    EXPECT_EQ(recorder->Failure().number, 1u);
    // rfind with position 0 tests the beginning only; what follows in the text is left open.
    EXPECT_EQ(recorder->Failure().text.rfind("recording stopped: no thread to write with", 0), 0u)
        << recorder->Failure().text;
    recorder->Line("$A", kStart);
    recorder->Stop();
    now = kStart + 1000;
    recorder->Start("rec");
    recorder->Line("$B", kStart + 1000);
    EXPECT_TRUE(recorder->Finish(20s));
    // Only the second run's pair; the run without a thread left no files.
    EXPECT_EQ(disk->Created().size(), 2u);
    EXPECT_EQ(disk->Content(In("Bathyra-20261218-041534.nmea")), Raw({{"$B", kStart + 1000}}));
}

// ---- the system's files ----------------------------------------------------

TEST(RecorderFiles, RawFileReadsBackAsTheLinesGivenAndNoFileIsOverwritten) {
    testsupport::Watchdog watchdog{std::chrono::seconds(60)};
    namespace fs = std::filesystem;
    std::string base = (fs::temp_directory_path() / "recorder-XXXXXX").string();
    // mkdtemp writes the name it chose over the X characters in place, so it needs the string's
    // own buffer.
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    const std::string folder = base + "/Documents/Bathyra";  // its parents are missing too
    // The clock stands still and local time is UTC here, so each run asks for the name 021533 and
    // the second must find it taken.
    const RecorderClock clock{[] { return kStart; }, &UtcTime};
    // The third line already begins with a tag block of its own, and the last holds a byte outside
    // ASCII; both have to come back unchanged.
    const std::vector<std::string> lines{std::string(kDbt), OddBytes(), "\\s:src,c:1766024133*00\\$SDDPT,5.3,0.4*55",
                                         "$SDDPT,\x85,0.4*55"};
    // Each call makes a new recorder, so the second one learns of the first one's files only from
    // the disk.
    const auto record = [&] {
        Recorder recorder(SystemRecordFiles(), clock);
        recorder.Start(folder);
        recorder.LineAndDepth({kStart, 2.4, 2.4, std::nullopt, "", lines[0]});
        for (std::size_t i = 1; i < lines.size(); ++i) recorder.Line(lines[i], kStart + static_cast<std::int64_t>(i));
        EXPECT_TRUE(recorder.Finish(20s)) << recorder.Failure().text;
        return recorder.Paths();
    };
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const RecordPaths first = record();
    EXPECT_EQ(first.raw, folder + "/Bathyra-20261218-021533.nmea");
    const std::string raw = read(first.raw);

    std::vector<std::string> back;
    // Splitting at CR LF works because the lines themselves hold neither byte.
    for (std::size_t at = 0, end; (end = raw.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string entry = raw.substr(at, end - at);
        ASSERT_EQ(entry.substr(0, 3), "\\c:");
        const std::size_t close = entry.find('\\', 1);
        // Backslash at 0, "c:" at 1 and 2, 13 digits at 3 to 15, the star at 16, two hex digits at
        // 17 and 18, backslash at 19. The search finds the end of the recorder's own block, not of
        // one that belongs to the line.
        ASSERT_EQ(close, 19u) << entry;
        unsigned sum = 0;
        // Covers positions 1 to 15, from 'c' to the last digit, without the backslash and the
        // star.
        for (std::size_t i = 1; i < 16; ++i) sum ^= static_cast<unsigned char>(entry[i]);
        EXPECT_EQ(std::stoul(entry.substr(17, 2), nullptr, 16), sum) << entry;
        back.push_back(entry.substr(close + 1));
    }
    EXPECT_EQ(back, lines);
    EXPECT_EQ(read(first.csv), Csv({{kStart, 2.4, 2.4, std::nullopt, "", kDbt}}));

    const RecordPaths second = record();
    EXPECT_EQ(second.raw, folder + "/Bathyra-20261218-021533-2.nmea");
    EXPECT_EQ(second.csv, folder + "/Bathyra-20261218-021533-2.csv");
    // The first file must hold the same bytes after the second run.
    EXPECT_EQ(read(first.raw), raw);

    // A folder that cannot be: a file holds its parent's name.
    std::ofstream(base + "/file") << "x";
    Recorder recorder(SystemRecordFiles(), clock);
    recorder.Start(base + "/file/Bathyra");
    EXPECT_TRUE(WaitUntil([&] { return recorder.Failure().number == 1; }));
    EXPECT_EQ(recorder.Failure().text,
              "recording stopped: cannot make the folder " + base + "/file/Bathyra: Not a directory");
    // False although nothing is left to write: Finish reports whether the run was recorded, not
    // just that it is over.
    EXPECT_FALSE(recorder.Finish(20s));
    fs::remove_all(base);
}

}  // namespace
