// The receive path on the scripted driver, ending in the main form's own
// data-available handler: bytes from the driver's input queue through the
// read and status workers, ReadChar one byte at a time, line assembly,
// decoding, the log and the title, to the host link's kelSetDepth (a
// counting stub here). Counters are labelled in the units they count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/Unit1.h"
#include "components/CommPort/native/ScriptedSerialDriver.h"
#include "framework/Forms.h"
#include "framework/Synchronize.h"
#include "hostlink/kelapi.h"

using namespace commport;

namespace {

using namespace std::chrono_literals;
using serial::scripted::ScriptedSerialDriver;

constexpr double LineBytesPerSecond = 11520.0;  // a 115200-baud line, 10 bits a byte

std::uint64_t depthsSent = 0;  // main thread only

std::int32_t Ok() { return 0; }
std::int32_t OkTimeout(std::int32_t) { return 0; }
std::int32_t OkVersion(const char** text, std::int32_t* number) {
    *text = "bench";
    *number = 0;
    return 0;
}
std::int32_t CountDepth(double) {
    ++depthsSent;
    return 0;
}

// Sentences of realistic length, every one a depth.
std::string Sentences(std::size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "$SDDBT,%d.%d,f,%d.%02d,M,%d.%d,F\r\n", 30 + i % 70, i % 10, 9 + i % 21,
                      i % 100, 5 + i % 11, i % 10);
        text += line;
    }
    text.resize(bytes);
    return text;
}

std::size_t LineEnds(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        vcl::WaitRunningSynchronize(done, 1ms);
    }
    return true;
}

// The main form, windowless, with its port open on COM1 of the scripted driver.
struct OpenForm {
    ScriptedSerialDriver& driver = ScriptedSerialDriver::Instance();
    unit1::TForm1* form = nullptr;

    OpenForm() {
        vcl::SetMainThread();
        driver.Reset();
        driver.SetCallLog(false);
        hostlink::Kel = {OkTimeout, Ok, OkVersion, OkVersion, Ok, Ok, CountDepth};
        vcl::Application->ClearTerminated();
        form = new unit1::TForm1(nullptr);
        unit1::Form1 = form;
        form->bStart->Click();
    }
    ~OpenForm() {
        delete form;
        unit1::Form1 = nullptr;
    }
    bool Opened() const { return form->CommPort1->Connected(); }
};

void Rate(benchmark::State& state, double bytes, double sentences) {
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["sentences_per_s"] = benchmark::Counter(sentences, benchmark::Counter::kIsRate);
    state.counters["x_115200_baud_line"] = benchmark::Counter(bytes / LineBytesPerSecond, benchmark::Counter::kIsRate);
}

// A full driver queue (4096 bytes) announced by EV_RXCHAR while the status
// worker waits for line events: timed from the arrival until the host has
// the burst's last depth. Between rounds the workers return to their waits.
void BM_BurstToHost(benchmark::State& state) {
    OpenForm f;
    if (!f.Opened()) return state.SkipWithError("open failed");
    const std::string burst = Sentences(f.form->CommPort1->InBuffSize());
    const std::size_t sentences = LineEnds(burst);
    std::uint64_t expected = depthsSent;
    for (auto _ : state) {
        if (!PumpUntil([&] { return f.driver.State(1).waitBlocked > 0; }, 5s)) return state.SkipWithError("no wait");
        expected += sentences;
        const auto start = std::chrono::steady_clock::now();
        f.driver.PushInput(1, burst);
        if (!PumpUntil([&] { return depthsSent >= expected; }, 5s)) return state.SkipWithError("stalled");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    Rate(state, static_cast<double>(state.iterations() * burst.size()),
         static_cast<double>(state.iterations() * sentences));
}
BENCHMARK(BM_BurstToHost)->UseManualTime()->Iterations(30)->Unit(benchmark::kMicrosecond);

// Bytes a few at a time, each portion timed from its arrival until the
// form's handler has taken it: the latency of one arrival, which the
// workers' 100 ms poll bounds.
void BM_FewBytesAtATime(benchmark::State& state) {
    OpenForm f;
    if (!f.Opened()) return state.SkipWithError("open failed");
    const std::size_t portion = static_cast<std::size_t>(state.range(0));
    const std::string text = Sentences(64 << 10);
    // Bytes the form's handler took: all of Count, except in a nested call,
    // which leaves them for the next one.
    std::uint64_t taken = 0;
    int depth = 0;
    f.form->CommPort1->OnDataAvail = [&](vcl::TObject* sender, std::int32_t count) {
        if (++depth == 1) taken += static_cast<std::uint64_t>(std::max(count, 0));
        f.form->CommPort1DataAvail(sender, count);
        --depth;
    };
    std::size_t at = 0;
    std::uint64_t bytes = 0;
    const std::uint64_t depthsBefore = depthsSent;
    for (auto _ : state) {
        if (at + portion > text.size()) at = 0;
        const auto piece = std::string_view(text).substr(at, portion);
        at += portion;
        const std::uint64_t target = taken + piece.size();
        const auto start = std::chrono::steady_clock::now();
        f.driver.PushInput(1, piece);
        if (!PumpUntil([&] { return taken >= target; }, 5s)) return state.SkipWithError("stalled");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        bytes += piece.size();
    }
    Rate(state, static_cast<double>(bytes), static_cast<double>(depthsSent - depthsBefore));
}
BENCHMARK(BM_FewBytesAtATime)->Arg(4)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// A sounder at line rate: a few bytes at a time, paced as a 115200-baud
// line delivers them, for 32 KiB; timed until the host has the last depth.
// Keeping pace shows as x_115200_baud_line near 1.
void BM_FewBytesAtLineRate(benchmark::State& state) {
    OpenForm f;
    if (!f.Opened()) return state.SkipWithError("open failed");
    const std::size_t portion = static_cast<std::size_t>(state.range(0));
    const std::string text = Sentences(32 << 10);
    const std::size_t sentences = LineEnds(text);
    const auto gap = std::chrono::duration<double>(static_cast<double>(portion) / LineBytesPerSecond);
    for (auto _ : state) {
        const std::uint64_t target = depthsSent + sentences;
        std::thread feeder([&] {
            auto next = std::chrono::steady_clock::now();
            for (std::size_t at = 0; at < text.size(); at += portion) {
                std::this_thread::sleep_until(next);
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(gap);
                f.driver.PushInput(1, std::string_view(text).substr(at, portion));
            }
        });
        const bool done = PumpUntil([&] { return depthsSent >= target; }, 60s);
        feeder.join();
        if (!done) return state.SkipWithError("stalled");
    }
    Rate(state, static_cast<double>(state.iterations() * text.size()),
         static_cast<double>(state.iterations() * sentences));
}
BENCHMARK(BM_FewBytesAtLineRate)->Arg(4)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A sender that never pauses, held back only by the 4096-byte driver queue:
// once the queue is full no character arrives, the status worker's wait goes
// pending and both workers fall back to their 100 ms poll.
void BM_SaturatedLine(benchmark::State& state) {
    OpenForm f;
    if (!f.Opened()) return state.SkipWithError("open failed");
    const std::string text = Sentences(static_cast<std::size_t>(state.range(0)));
    const std::size_t sentences = LineEnds(text);
    for (auto _ : state) {
        std::thread feeder([&] {
            for (std::size_t pushed = 0; pushed < text.size();) {
                const std::size_t n = std::min<std::size_t>({f.driver.InputRoom(1), 256, text.size() - pushed});
                if (n == 0) {
                    std::this_thread::sleep_for(50us);
                    continue;
                }
                pushed += f.driver.PushInput(1, std::string_view(text).substr(pushed, n));
            }
        });
        const std::uint64_t target = depthsSent + sentences;
        const bool done = PumpUntil([&] { return depthsSent >= target; }, 120s);
        feeder.join();
        if (!done) return state.SkipWithError("stalled");
    }
    Rate(state, static_cast<double>(state.iterations() * text.size()),
         static_cast<double>(state.iterations() * sentences));
}
BENCHMARK(BM_SaturatedLine)->Arg(256 << 10)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A full 4096-byte receive buffer taken by the form's handler in one call:
// each ReadChar moves the rest of the buffer to its start. Only the
// handler's call is timed.
void BM_HandlerDrainsAFullBuffer(benchmark::State& state) {
    OpenForm f;
    if (!f.Opened()) return state.SkipWithError("open failed");
    TCommPort& port = *f.form->CommPort1;
    const std::int32_t size = static_cast<std::int32_t>(port.InBuffSize());
    const std::string full = Sentences(static_cast<std::size_t>(size));
    bool drained = false;
    double seconds = 0;
    port.OnDataAvail = [&](vcl::TObject* sender, std::int32_t count) {
        if (count != size) return;
        const auto start = std::chrono::steady_clock::now();
        f.form->CommPort1DataAvail(sender, count);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        drained = true;
    };
    const std::uint64_t depthsBefore = depthsSent;
    for (auto _ : state) {
        drained = false;
        f.driver.PushInput(1, full);
        if (!PumpUntil([&] { return drained; }, 5s)) return state.SkipWithError("never full");
        state.SetIterationTime(seconds);
    }
    Rate(state, static_cast<double>(state.iterations()) * size, static_cast<double>(depthsSent - depthsBefore));
}
BENCHMARK(BM_HandlerDrainsAFullBuffer)->UseManualTime()->Iterations(30)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
