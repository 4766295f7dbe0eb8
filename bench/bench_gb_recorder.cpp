// The recording on real files in a temporary folder: what one Line costs
// the main thread while the writer runs, and how many lines a second the
// writer takes to the files when the queue is never allowed to empty.
// Counters are labelled in the units they count.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/recording/Recorder.h"

namespace {

using namespace std::chrono_literals;
using recording::Recorder;

// Sentences of realistic length.
std::vector<std::string> Sentences(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "$SDDBT,%d.%d,f,%d.%02d,M,%d.%d,F*%02X", 30 + i % 70, i % 10, 9 + i % 21,
                      i % 100, 5 + i % 11, i % 10, i % 256);
        lines.emplace_back(line);
    }
    return lines;
}

class TempFolder {
public:
    TempFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "bench-recorder-XXXXXX").string();
        if (::mkdtemp(name.data())) path_ = name;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// One Line on the main thread, the writer taking the queue meanwhile. So
// few that the queue never fills: each call is one that queues its line.
void BM_LineCall(benchmark::State& state) {
    TempFolder folder;
    Recorder recorder;
    recorder.Start(folder.Path() + "/Bathyra");
    const std::vector<std::string> lines = Sentences(1000);
    std::size_t i = 0;
    for (auto _ : state) {
        recorder.Line(lines[i], Recorder::NowUnixMs());
        if (++i == lines.size()) i = 0;
    }
    if (!recorder.Finish(60s)) state.SkipWithError("not all written");
    state.counters["dropped_lines"] = static_cast<double>(recorder.Dropped());
}
BENCHMARK(BM_LineCall)->Iterations(12'000)->Repetitions(5);

// 200,000 lines, each offered until the queue takes it, plus a CSV row for
// every other: timed from the run's start until Finish has closed the files.
void BM_WriterThroughput(benchmark::State& state) {
    const std::vector<std::string> lines = Sentences(200'000);
    std::uint64_t written = 0;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        TempFolder folder;
        Recorder recorder;
        const auto start = std::chrono::steady_clock::now();
        recorder.Start(folder.Path() + "/Bathyra");
        std::int64_t at = Recorder::NowUnixMs();
        // A full queue drops the entry: it is offered again once the writer has made room.
        const auto offer = [&recorder](const auto& entry) {
            for (std::uint64_t dropped = recorder.Dropped(); entry(), recorder.Dropped() != dropped;
                 dropped = recorder.Dropped())
                std::this_thread::yield();
        };
        for (std::size_t n = 0; n < lines.size(); ++n, ++at) {
            if (n % 2 == 0)
                offer([&] { recorder.LineAndDepth({at, 2.4, 2.4, std::nullopt, "", lines[n]}); });
            else
                offer([&] { recorder.Line(lines[n], at); });
        }
        if (!recorder.Finish(120s)) return state.SkipWithError("not all written");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        written += lines.size();
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path() + "/Bathyra"))
            bytes += entry.file_size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(written), benchmark::Counter::kIsRate);
    state.counters["csv_rows_per_s"] =
        benchmark::Counter(static_cast<double>(written / 2), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriterThroughput)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
