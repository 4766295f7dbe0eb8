#pragma once
// The recording of a run: every received line with its receive time to a
// raw file, every depth sent to the host to a CSV file (RecordFormat.h), a
// new pair of files per run and per local day, in a folder the writer makes.
//
// Thread contract: Start, Stop, Finish, Line and LineAndDepth belong to one
// thread, the main one; the getters may be called from any. None of them
// waits for the disk. Line and LineAndDepth copy their entry into a queue of
// bytes allocated once, without a lock (the main thread alone adds to it,
// the writer alone takes from it), and drop it, counted, when the queue is
// full. A writer thread, started by the first Start that names a folder,
// takes the queue in order: it makes the folder and the files, formats, and
// hands the files its bytes at least once a second (or each 64 KiB), and
// closes them at Stop. The run's markers travel in the queue, so an old
// run's entries always end in the old run's files, however far behind the
// disk is. A lock guards the run's state, the writer's counters, the failure
// note and the file names. The writer never calls the main thread.
//
// A disk that fails (the folder, a file, a write) ends the recording of that
// run: the first failure's sentence is kept for the caller to show, the run
// goes on and its further entries are discarded, counted apart from those
// the full queue dropped. Nothing here throws or shows a message.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "app/recording/RecordFiles.h"
#include "app/recording/RecordFormat.h"

namespace recording {

// Where the recorder's times come from; the tests set their own.
struct RecorderClock {
    std::function<std::int64_t()> now;                 // UTC Unix milliseconds: a run's start
    std::function<CivilTime(std::int64_t)> localTime;  // the files' names and days
};
RecorderClock SystemClock();

struct FailureNote {
    std::uint32_t number = 0;  // failures since the recorder was made: a new number is a new failure
    std::string text;          // the latest, e.g. "recording stopped: cannot write D:\x\Bathyra-….nmea: disk full"
};

struct RecordPaths {
    std::string raw;
    std::string csv;
};

class Recorder {
public:
    static constexpr std::size_t kQueueBytes = 1 << 20;
    // The longest a formatted entry waits in the writer before the system has it.
    static constexpr std::chrono::milliseconds kHandOff{1000};
    // The destructor's Finish; a writer still held by the disk then is left
    // to end on its own (it owns what it uses).
    static constexpr std::chrono::milliseconds kDestructorLimit{2000};

    explicit Recorder(std::shared_ptr<RecordFiles> files = SystemRecordFiles(), RecorderClock clock = SystemClock(),
                      std::size_t queueBytes = kQueueBytes);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // A run starts: recorded into `folder`, or not at all when it is empty.
    // The counters start again; an earlier run's files are closed first.
    void Start(const std::string& folder);
    // Queues the run's closing; what is queued before it is written first.
    void Stop();
    // The end of the session: stops the run, lets the writer write what is
    // queued, close the files and end, waiting at most `limit`. True when it
    // has ended and the latest run's files were all written and closed.
    // Nothing is recorded after it.
    bool Finish(std::chrono::milliseconds limit);

    // A received line, whatever bytes it holds, received at `unixMs`.
    void Line(std::string_view line, std::int64_t unixMs);
    // A received line whose depth was sent to the host, in place of Line:
    // `row.sentence` is the line, `row.unixMs` its receive time. One entry
    // for the two, so that they are kept or dropped together.
    void LineAndDepth(const DepthRow& row);

    // The run is being recorded: it named a folder and nothing has failed.
    bool Active() const;
    // The run's lines and CSV rows that the system has taken.
    std::uint64_t Written() const;
    std::uint64_t RowsWritten() const;
    // The run's entries dropped because the queue was full.
    std::uint64_t Dropped() const;
    // The run's entries not written because its recording had stopped on a failure.
    std::uint64_t Discarded() const;
    FailureNote Failure() const;
    // The run's latest files, once the writer has made them.
    RecordPaths Paths() const;

    static std::int64_t NowUnixMs();

    struct Shared;  // the writer's and the main thread's, in Recorder.cpp

private:
    std::shared_ptr<Shared> shared_;
    std::thread writer_;
};

}  // namespace recording
