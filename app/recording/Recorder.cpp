#include "app/recording/Recorder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "app/recording/LocalTime.h"
#include "framework/ThreadStart.h"

namespace recording {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Formatted bytes handed to the files at once, before a second has passed.
constexpr std::size_t kBatchBytes = 64 * 1024;
// A name taken this often over is not worth another try.
constexpr int kMaxAttempts = 999;

// An entry in the queue: its head, then by kind
//   Line:  the line's bytes
//   Depth: DepthHead, the mark's bytes, the line's bytes (its raw line and CSV row)
//   Start: StartHead, the folder's bytes
enum class Kind : std::uint8_t { Line, Depth, Start };

struct Head {
    std::uint32_t size;  // the whole entry, this head included
    Kind kind;
    std::int64_t unixMs;
};

struct DepthHead {
    double sentMetres;
    double sounderMetres;
    double offsetMetres;
    std::uint32_t markSize;
    bool hasOffset;
};

struct StartHead {
    std::uint64_t run;
};

}  // namespace

struct Recorder::Shared {
    Shared(std::shared_ptr<RecordFiles> files, RecorderClock clock, std::size_t queueBytes)
        : files(std::move(files)),
          clock(std::move(clock)),
          capacity(queueBytes),
          reserve(queueBytes / 16),
          ring(new char[queueBytes]()) {}  // touched now: no page faults on the main thread later

    // Part of an entry, by the main thread; the caller has made sure of the
    // room. The writer sees none of it before Publish.
    void Put(const void* bytes, std::size_t size) {
        if (size == 0) return;
        const std::size_t at = static_cast<std::size_t>(filled % capacity);
        const std::size_t first = std::min(size, capacity - at);
        std::memcpy(ring.get() + at, bytes, first);
        // Only at the ring's end does an entry wrap: one copy, mostly.
        if (first != size) std::memcpy(ring.get(), static_cast<const char*>(bytes) + first, size - first);
        filled += size;
    }
    // An entry of `size` bytes in one piece where the next begins, or null
    // where it would run round the ring's end: then Put takes its parts.
    char* Contiguous(std::size_t size) {
        const std::size_t at = static_cast<std::size_t>(filled % capacity);
        if (size > capacity - at) return nullptr;
        filled += size;
        return ring.get() + at;
    }
    // The entries put so far, to the writer; wakes it if it waits for them.
    // The writer says it waits before it looks at `produced` the last time,
    // and this looks after storing it: one of the two sees the other. The
    // lock is taken so that the writer is inside its wait when woken.
    void Publish() {
        produced.store(filled);
        if (writerWaiting.load() && writerWaiting.exchange(false)) {
            { const std::lock_guard guard(lock); }
            wake.notify_one();
        }
    }
    // An entry's room, by the main thread. Entries leave `reserve` free for
    // a run's start, so that a slow disk cannot make runs run together.
    bool Room(std::size_t size, bool start) const {
        const std::size_t limit = start ? capacity : capacity - reserve;
        const auto used = static_cast<std::size_t>(filled - consumed.load(std::memory_order_acquire));
        return size <= limit && used <= limit - size;
    }
    void Note(std::string text) {
        ++failure.number;
        failure.text = std::move(text);
    }

    const std::shared_ptr<RecordFiles> files;
    const RecorderClock clock;
    const std::size_t capacity;
    const std::size_t reserve;
    const std::unique_ptr<char[]> ring;

    // The queue holds the bytes from `consumed` to `produced` of all ever
    // queued, at their count modulo `capacity` in the ring. The main thread
    // alone moves `produced` and the writer alone `consumed`, so a line is
    // queued without a lock: the ring's bytes are the writer's once
    // published, the main thread's again once given back.
    std::atomic<std::uint64_t> produced{0};
    std::atomic<std::uint64_t> consumed{0};
    std::uint64_t filled = 0;  // the main thread's: `produced` and the entry being put
    std::atomic<bool> writerWaiting{false};

    // The rest is set under the lock, and read under it by any but the main
    // thread, which sets all of it but the writer's results.
    std::mutex lock;
    std::condition_variable wake;   // the writer: entries, a stop, the end
    std::condition_variable ended;  // Finish: the writer has ended
    std::uint64_t run = 0;          // the latest Start's number
    bool recording = false;         // the latest run queues its entries
    bool quit = false;
    bool done = false;
    std::atomic<std::uint64_t> failedRun{0};  // the latest run whose recording failed, 0 for none
    FailureNote failure;
    // The latest run's. The main thread counts what it turns away without the lock.
    std::uint64_t written = 0;
    std::uint64_t rows = 0;
    std::atomic<std::uint64_t> dropped{0};
    std::atomic<std::uint64_t> discarded{0};
    RecordPaths paths;
};

namespace {

// The writer thread's side: one run's files, its formatted bytes, and where
// it reads the queue. Only the fields of Shared under its lock are shared.
class Writer {
public:
    explicit Writer(std::shared_ptr<Recorder::Shared> shared)
        : s_(std::move(shared)),
          readAt_(static_cast<std::size_t>(s_->consumed.load() % s_->capacity)),
          consumed_(s_->consumed.load()) {
        rawOut_.reserve(2 * kBatchBytes);
        csvOut_.reserve(2 * kBatchBytes);
    }

    void Run() {
        try {
            Loop();
        } catch (const std::exception& error) {
            std::lock_guard lock(s_->lock);
            s_->Note(std::string("recording stopped: ") + error.what());
            s_->failedRun = s_->run;
        }
        std::lock_guard lock(s_->lock);
        s_->done = true;
        s_->ended.notify_all();
    }

private:
    struct Batch {
        std::size_t bytes;
        bool stopped;  // nothing is queued after the batch for the run that is open
        bool quit;
    };

    void Loop() {
        for (;;) {
            const Batch batch = Wait();
            for (std::size_t taken = 0; taken < batch.bytes;) taken += Take();
            GiveBack();
            if (batch.stopped || batch.quit) {
                ClosePair();
            } else if (pendingSince_ && SteadyClock::now() >= *pendingSince_ + Recorder::kHandOff) {
                HandOff();
            }
            if (batch.quit) return;
        }
    }

    // Under the lock no run starts or stops: a batch taken while the run is
    // stopped holds all of its entries, and lines come only while it records.
    Batch Wait() {
        std::unique_lock lock(s_->lock);
        for (;;) {
            s_->writerWaiting.store(true);  // before the last look: see Publish
            const auto queued = static_cast<std::size_t>(s_->produced.load() - consumed_);
            if (queued > 0 || s_->quit || (!s_->recording && raw_)) {
                s_->writerWaiting.store(false);
                return {queued, !s_->recording, s_->quit};
            }
            if (!pendingSince_) {
                s_->wake.wait(lock);
            } else if (s_->wake.wait_until(lock, *pendingSince_ + Recorder::kHandOff) == std::cv_status::timeout) {
                s_->writerWaiting.store(false);
                return {0, false, false};
            }
        }
    }

    // One entry from the queue; gives its size.
    std::size_t Take() {
        std::uint32_t size;
        Copy(&size, sizeof size);
        const std::string_view entry = Entry(size);
        Head head;
        std::memcpy(&head, entry.data(), sizeof head);
        std::string_view body = entry.substr(sizeof head);
        switch (head.kind) {
        case Kind::Start: {
            StartHead start;
            std::memcpy(&start, body.data(), sizeof start);
            BeginRun(start.run, head.unixMs, std::string(body.substr(sizeof start)));
            break;
        }
        case Kind::Line:
            if (Writable(head.unixMs)) {
                AppendRawLine(rawOut_, body, head.unixMs);
                ++pendingLines_;
            }
            break;
        case Kind::Depth:
            if (Writable(head.unixMs)) {
                DepthHead depth;
                std::memcpy(&depth, body.data(), sizeof depth);
                body.remove_prefix(sizeof depth);
                const std::string_view line = body.substr(depth.markSize);
                AppendRawLine(rawOut_, line, head.unixMs);
                ++pendingLines_;
                const std::optional<double> offset =
                    depth.hasOffset ? std::optional<double>(depth.offsetMetres) : std::nullopt;
                AppendCsvRow(csvOut_, {head.unixMs, depth.sentMetres, depth.sounderMetres, offset,
                                       body.substr(0, depth.markSize), line});
                ++pendingRows_;
            }
            break;
        }
        readAt_ = (readAt_ + size) % s_->capacity;
        taken_ += size;
        if (!pendingSince_ && !(rawOut_.empty() && csvOut_.empty())) pendingSince_ = SteadyClock::now();
        if (rawOut_.size() + csvOut_.size() >= kBatchBytes) {
            GiveBack();
            HandOff();
        }
        return size;
    }

    void Copy(void* to, std::size_t size) const {
        const std::size_t first = std::min(size, s_->capacity - readAt_);
        std::memcpy(to, s_->ring.get() + readAt_, first);
        std::memcpy(static_cast<char*>(to) + first, s_->ring.get(), size - first);
    }

    // In place, or put together when it runs round the queue's end.
    std::string_view Entry(std::size_t size) {
        if (readAt_ + size <= s_->capacity) return {s_->ring.get() + readAt_, size};
        scratch_.resize(size);
        Copy(scratch_.data(), size);
        return scratch_;
    }

    // Taken entries' room, back to the main thread.
    void GiveBack() {
        if (taken_ == 0) return;
        consumed_ += std::exchange(taken_, 0);
        s_->consumed.store(consumed_, std::memory_order_release);
    }

    // Whether an entry of `unixMs` has files to go to; a new local day gets new ones.
    bool Writable(std::int64_t unixMs) {
        if (raw_) {
            const CivilTime local = s_->clock.localTime(unixMs);
            if (day_.DayBefore(local)) {
                ClosePair();
                if (!failed_) OpenPair(CivilTime{local.year, local.month, local.day, 0, 0, 0, 0});
            }
        }
        if (raw_) return true;
        Discard(1);
        return false;
    }

    void BeginRun(std::uint64_t run, std::int64_t startMs, std::string folder) {
        ClosePair();
        run_ = run;
        failed_ = false;
        folder_ = std::move(folder);
        std::string error;
        if (!s_->files->MakeFolder(folder_, error)) return Fail("make the folder " + folder_, error);
        OpenPair(s_->clock.localTime(startMs));
    }

    // A new pair named for `local`. The CSV file tries the raw file's name
    // first: the pair shares it unless someone else's file holds it.
    void OpenPair(const CivilTime& local) {
        day_ = local;
        int attempt = 1;
        if (!Create(raw_, rawPath_, local, attempt, kRawExtension)) return;
        if (!Create(csv_, csvPath_, local, attempt, kCsvExtension)) return;
        csvOut_.append(kCsvHeader);
        std::lock_guard lock(s_->lock);
        if (run_ == s_->run) s_->paths = {rawPath_, csvPath_};
    }

    // The first name from `attempt` on that no file holds; `attempt` is left at the one taken.
    bool Create(std::unique_ptr<RecordFile>& file, std::string& path, const CivilTime& local, int& attempt,
                std::string_view extension) {
        std::string error;
        for (; attempt <= kMaxAttempts; ++attempt) {
            path = s_->files->PathIn(folder_, FileName(local, attempt, extension));
            switch (s_->files->CreateNew(path, file, error)) {
            case RecordFiles::Created::Yes:
                return true;
            case RecordFiles::Created::Exists:
                continue;
            case RecordFiles::Created::Failed:
                Fail("create " + path, error);
                return false;
            }
        }
        Fail("create " + path, "every name is taken");
        return false;
    }

    // The pair, written out and closed, if open.
    void ClosePair() {
        if (!raw_) return;
        HandOff();
        std::string error;
        if (raw_ && !raw_->Close(error)) return Fail("write " + rawPath_, error);
        if (csv_ && !csv_->Close(error)) return Fail("write " + csvPath_, error);
        raw_.reset();
        csv_.reset();
    }

    void HandOff() {
        pendingSince_.reset();
        if (!raw_) return;
        std::string error;
        if (!rawOut_.empty() && !raw_->Append(rawOut_, error)) return Fail("write " + rawPath_, error);
        if (!csvOut_.empty() && !csv_->Append(csvOut_, error)) return Fail("write " + csvPath_, error);
        rawOut_.clear();
        csvOut_.clear();
        const std::uint64_t lines = std::exchange(pendingLines_, 0);
        const std::uint64_t rows = std::exchange(pendingRows_, 0);
        std::lock_guard lock(s_->lock);
        if (run_ == s_->run) {
            s_->written += lines;
            s_->rows += rows;
        }
    }

    void Fail(const std::string& what, const std::string& error) {
        pendingSince_.reset();
        raw_.reset();
        csv_.reset();
        rawOut_.clear();
        csvOut_.clear();
        failed_ = true;
        pendingRows_ = 0;  // each went with its line
        Discard(std::exchange(pendingLines_, 0));
        std::lock_guard lock(s_->lock);
        s_->Note("recording stopped: cannot " + what + ": " + error);
        s_->failedRun = run_;
    }

    void Discard(std::uint64_t entries) {
        std::lock_guard lock(s_->lock);
        if (run_ == s_->run) s_->discarded += entries;
    }

    const std::shared_ptr<Recorder::Shared> s_;
    std::size_t readAt_ = 0;      // in the ring: `consumed_` and `taken_`
    std::uint64_t consumed_ = 0;  // the queue's head, as given back
    std::size_t taken_ = 0;
    std::string scratch_;
    // The run being written.
    std::uint64_t run_ = 0;
    bool failed_ = false;
    std::string folder_;
    CivilTime day_;  // of the open pair
    std::unique_ptr<RecordFile> raw_;
    std::unique_ptr<RecordFile> csv_;
    std::string rawPath_;
    std::string csvPath_;
    // Formatted, not yet the system's.
    std::string rawOut_;
    std::string csvOut_;
    std::uint64_t pendingLines_ = 0;
    std::uint64_t pendingRows_ = 0;
    std::optional<SteadyClock::time_point> pendingSince_;
};

}  // namespace

RecorderClock SystemClock() { return {&Recorder::NowUnixMs, &LocalTime}; }

std::int64_t Recorder::NowUnixMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Recorder::Recorder(std::shared_ptr<RecordFiles> files, RecorderClock clock, std::size_t queueBytes)
    : shared_(std::make_shared<Shared>(std::move(files), std::move(clock), queueBytes)) {}

Recorder::~Recorder() {
    if (!Finish(kDestructorLimit) && writer_.joinable()) writer_.detach();
}

namespace {

// By the main thread: whether the latest run takes an entry of `size` bytes;
// one it does not take is counted as it should be.
[[gnu::always_inline]] inline bool Admit(Recorder::Shared& s, std::size_t size) {
    if (!s.recording) return false;
    if (s.failedRun.load(std::memory_order_relaxed) == s.run) {
        s.discarded.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    if (!s.Room(size, false)) {
        s.dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    return true;
}

}  // namespace

void Recorder::Start(const std::string& folder) {
    Shared& s = *shared_;
    const std::int64_t startMs = s.clock.now();
    bool startWriter = false;
    {
        std::lock_guard lock(s.lock);
        ++s.run;
        s.written = s.rows = 0;
        s.dropped = s.discarded = 0;
        s.paths = {};
        s.recording = false;
        // A writer that has ended (at Finish, or on running out of memory) records no more.
        const std::size_t size = sizeof(Head) + sizeof(StartHead) + folder.size();
        if (!folder.empty() && !s.quit && !s.done) {
            if (s.Room(size, true)) {
                const Head head{static_cast<std::uint32_t>(size), Kind::Start, startMs};
                const StartHead start{s.run};
                s.Put(&head, sizeof head);
                s.Put(&start, sizeof start);
                s.Put(folder.data(), folder.size());
                s.produced.store(s.filled);
                s.recording = true;
                startWriter = !writer_.joinable();
            } else {
                s.Note("recording stopped: the disk has not yet taken the runs before");
                s.failedRun = s.run;
            }
        }
    }
    // Also when nothing was queued: the run before may have been left open.
    s.wake.notify_one();
    if (!startWriter) return;
    try {
        writer_ = vcl::StartThread([shared = shared_] { Writer(shared).Run(); });
    } catch (const std::system_error& error) {
        std::lock_guard lock(s.lock);
        s.filled = 0;  // no writer has seen the run
        s.produced = s.consumed = 0;
        s.recording = false;
        s.Note(std::string("recording stopped: no thread to write with: ") + error.what());
        s.failedRun = s.run;
    }
}

void Recorder::Stop() {
    {
        std::lock_guard lock(shared_->lock);
        shared_->recording = false;
    }
    shared_->wake.notify_one();
}

bool Recorder::Finish(std::chrono::milliseconds limit) {
    Shared& s = *shared_;
    {
        std::lock_guard lock(s.lock);
        s.recording = false;
        s.quit = true;
    }
    s.wake.notify_one();
    if (writer_.joinable()) {
        std::unique_lock lock(s.lock);
        if (!s.ended.wait_for(lock, limit, [&s] { return s.done; })) return false;
    }
    if (writer_.joinable()) writer_.join();
    std::lock_guard lock(s.lock);
    return s.failedRun != s.run;
}

// The heads' copies are of a fixed size: the compiler makes them moves.
void Recorder::Line(std::string_view line, std::int64_t unixMs) {
    Shared& s = *shared_;
    const std::size_t size = sizeof(Head) + line.size();
    if (!Admit(s, size)) return;
    const Head head{static_cast<std::uint32_t>(size), Kind::Line, unixMs};
    if (char* at = s.Contiguous(size)) {
        std::memcpy(at, &head, sizeof head);
        std::memcpy(at + sizeof head, line.data(), line.size());
    } else {
        s.Put(&head, sizeof head);
        s.Put(line.data(), line.size());
    }
    s.Publish();
}

void Recorder::LineAndDepth(const DepthRow& row) {
    Shared& s = *shared_;
    const std::size_t size = sizeof(Head) + sizeof(DepthHead) + row.mark.size() + row.sentence.size();
    if (!Admit(s, size)) return;
    const Head head{static_cast<std::uint32_t>(size), Kind::Depth, row.unixMs};
    const DepthHead depth{row.sentMetres, row.sounderMetres, row.offsetMetres.value_or(0),
                          static_cast<std::uint32_t>(row.mark.size()), row.offsetMetres.has_value()};
    if (char* at = s.Contiguous(size)) {
        std::memcpy(at, &head, sizeof head);
        std::memcpy(at + sizeof head, &depth, sizeof depth);
        at += sizeof head + sizeof depth;
        if (!row.mark.empty()) std::memcpy(at, row.mark.data(), row.mark.size());
        std::memcpy(at + row.mark.size(), row.sentence.data(), row.sentence.size());
    } else {
        s.Put(&head, sizeof head);
        s.Put(&depth, sizeof depth);
        s.Put(row.mark.data(), row.mark.size());
        s.Put(row.sentence.data(), row.sentence.size());
    }
    s.Publish();
}

namespace {

// One field of the shared state, copied under its lock.
template <class T>
T Locked(Recorder::Shared& s, T Recorder::Shared::*field) {
    std::lock_guard lock(s.lock);
    return s.*field;
}

}  // namespace

bool Recorder::Active() const {
    std::lock_guard lock(shared_->lock);
    return shared_->recording && shared_->failedRun != shared_->run;
}

std::uint64_t Recorder::Written() const { return Locked(*shared_, &Shared::written); }
std::uint64_t Recorder::RowsWritten() const { return Locked(*shared_, &Shared::rows); }
std::uint64_t Recorder::Dropped() const { return shared_->dropped.load(std::memory_order_relaxed); }
std::uint64_t Recorder::Discarded() const { return shared_->discarded.load(std::memory_order_relaxed); }
FailureNote Recorder::Failure() const { return Locked(*shared_, &Shared::failure); }
RecordPaths Recorder::Paths() const { return Locked(*shared_, &Shared::paths); }

}  // namespace recording
