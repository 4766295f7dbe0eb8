// The serial component's receive path on the scripted driver: bytes from the
// driver's input queue to ReadChar in an OnDataAvail handler that takes Count
// bytes one at a time, as the main form's handler does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "components/CommPort/CommPort.h"
#include "components/CommPort/native/ScriptedSerialDriver.h"
#include "framework/Synchronize.h"

namespace {

using namespace std::chrono_literals;
using serial::scripted::ScriptedSerialDriver;

constexpr double LineBytesPerSecond = 11520.0;  // 115200 baud, 10 bits a byte

ScriptedSerialDriver& Driver() {
    ScriptedSerialDriver& driver = ScriptedSerialDriver::Instance();
    driver.Reset();
    driver.SetCallLog(false);
    return driver;
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        vcl::WaitRunningSynchronize(done, 1ms);
    }
    return true;
}

// Main form's way: Count bytes with ReadChar, stopping early at -1.
struct CountingPort {
    TCommPort port{nullptr};
    std::uint64_t taken = 0;  // main thread only
    CountingPort() {
        port.OnDataAvail = [this](vcl::TObject*, std::int32_t count) {
            for (std::int32_t i = 0; i < count && port.ReadChar() >= 0; ++i) ++taken;
        };
    }
};

void Rate(benchmark::State& state, double bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["lines_115200"] = benchmark::Counter(bytes / LineBytesPerSecond, benchmark::Counter::kIsRate);
}

// A full driver queue (4096 bytes) announced by EV_RXCHAR while the status
// worker waits for line events: timed from the arrival until the handler has
// taken the last byte. Between rounds the workers return to their waits.
void BM_ReceivePath(benchmark::State& state) {
    vcl::SetMainThread();
    ScriptedSerialDriver& driver = Driver();
    CountingPort counting;
    if (!counting.port.Open()) return state.SkipWithError("open failed");
    const std::string burst(counting.port.InBuffSize(), 'x');
    for (auto _ : state) {
        if (!PumpUntil([&] { return driver.State(1).waitBlocked > 0; }, 5s)) return state.SkipWithError("no wait");
        const std::uint64_t target = counting.taken + burst.size();
        const auto start = std::chrono::steady_clock::now();
        driver.PushInput(1, burst);
        if (!PumpUntil([&] { return counting.taken >= target; }, 5s)) return state.SkipWithError("stalled");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    Rate(state, static_cast<double>(state.iterations() * burst.size()));
    counting.port.Close();
}
BENCHMARK(BM_ReceivePath)->UseManualTime()->Iterations(30)->Unit(benchmark::kMicrosecond);

// A sender that never pauses, held back only by the 4096-byte driver queue:
// once the queue is full no character arrives, the status worker's wait goes
// pending and both workers fall back to their 100 ms poll.
void BM_SaturatedLine(benchmark::State& state) {
    vcl::SetMainThread();
    ScriptedSerialDriver& driver = Driver();
    CountingPort counting;
    if (!counting.port.Open()) return state.SkipWithError("open failed");
    const std::size_t total = static_cast<std::size_t>(state.range(0));
    const std::string chunk(256, 'x');
    for (auto _ : state) {
        std::thread feeder([&] {
            for (std::size_t pushed = 0; pushed < total;) {
                const std::size_t n = std::min({driver.InputRoom(1), chunk.size(), total - pushed});
                if (n == 0) {
                    std::this_thread::sleep_for(50us);
                    continue;
                }
                pushed += driver.PushInput(1, std::string_view(chunk).substr(0, n));
            }
        });
        const std::uint64_t target = counting.taken + total;
        const bool done = PumpUntil([&] { return counting.taken >= target; }, 120s);
        feeder.join();
        if (!done) return state.SkipWithError("stalled");
    }
    Rate(state, static_cast<double>(state.iterations() * total));
    counting.port.Close();
}
BENCHMARK(BM_SaturatedLine)->Arg(256 << 10)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A full 4096-byte receive buffer drained one ReadChar at a time: each one
// moves the rest of the buffer to its start. Only the drain is timed.
void BM_DrainFullBuffer(benchmark::State& state) {
    vcl::SetMainThread();
    ScriptedSerialDriver& driver = Driver();
    TCommPort port(nullptr);
    const std::int32_t size = static_cast<std::int32_t>(port.InBuffSize());
    bool drained = false;
    double seconds = 0;
    port.OnDataAvail = [&](vcl::TObject*, std::int32_t count) {
        if (count != size) return;
        const auto start = std::chrono::steady_clock::now();
        std::int32_t n = 0;
        while (n < count && port.ReadChar() >= 0) ++n;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        drained = n == count;
    };
    if (!port.Open()) return state.SkipWithError("open failed");
    const std::string full(static_cast<std::size_t>(size), '\x55');
    for (auto _ : state) {
        drained = false;
        driver.PushInput(1, full);
        if (!PumpUntil([&] { return drained; }, 5s)) return state.SkipWithError("never full");
        state.SetIterationTime(seconds);
    }
    Rate(state, static_cast<double>(state.iterations()) * size);
    port.Close();
}
BENCHMARK(BM_DrainFullBuffer)->UseManualTime()->Iterations(30)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
