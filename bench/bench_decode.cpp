// Depth decoding throughput: feeds every line of an NMEA file, repeated,
// through the decoder and prints lines per second and the sum of the depths
// that would be sent, so that two runs can be compared.
//
//   bench_decode [--mode=decode|filter|processline|soundings|assembly] [file] [repeat]
//
// soundings: processline with the offset, the spike filter and the
// recording on (the writer thread's work apart: see RunSoundings).
// decode: line to depth alone. filter: line to depth and the spike filter's
// verdict (try tests/data/sounder-passage.nmea). processline: the whole of the main form's
// ProcessLine (log, edit line, title, message dispatch) without windows, with
// a host link that only adds up the depths. assembly: each line's bytes and
// its CR LF through line assembly as the port hands them over (counted and
// judged byte by byte), and so through ProcessLine.
//
// A repeat of 0 reads the file and decodes nothing: the start-up cost that
// callgrind.sh subtracts.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/DepthDecoder.h"
#include "app/SpikeFilter.h"
#include "app/Unit1.h"
#include "app/textutil.h"
#include "framework/Forms.h"
#include "hostlink/kelapi.h"

namespace {

struct RunResult {
    long lines = 0;      // lines handed to the decoder
    long sent = 0;       // DBT and DPT lines, each giving one depth
    long hostCalls = 0;  // depths sent to the host: fewer when the filter drops some
    double depthSum = 0;
    std::uint64_t recorded = 0;     // lines the recorder wrote (soundings)
    std::uint64_t notRecorded = 0;  // lines and rows it dropped or discarded
};

using Lines = std::vector<std::string_view>;

// Decodes every line; `send` says whether a depth is sent, and only those are summed.
template <class Send>
RunResult RunDepths(const Lines& lines, long repeat, Send send) {
    RunResult r;
    for (long i = 0; i < repeat; ++i) {
        for (std::string_view line : lines) {
            ++r.lines;
            double metres = 0;
            const std::string_view sentence = depth::SentenceOf(line);  // behind any tag blocks
            switch (depth::ClassifySentence(sentence)) {
            case depth::SentenceKind::DBT:
                metres = depth::DecodeDbt(sentence);
                break;
            case depth::SentenceKind::DPT:
                metres = depth::DecodeDpt(sentence);
                break;
            case depth::SentenceKind::None:
                continue;
            }
            ++r.sent;
            if (!send(metres)) continue;
            ++r.hostCalls;
            r.depthSum += metres;
        }
    }
    return r;
}

RunResult RunDecode(const Lines& lines, long repeat) {
    return RunDepths(lines, repeat, [](double) { return true; });
}

// The spike filter after the decoder, as one run without a break; on a
// passage's real bottom it shows the usual depth's cost. Each repeat joins
// the file's end to its start, so a passage that ends in other water than
// it began drops a reading or two a repeat.
RunResult RunFilter(const Lines& lines, long repeat) {
    spikefilter::SpikeFilter filter;
    return RunDepths(lines, repeat, [&filter](double metres) { return spikefilter::Sent(filter.Take(metres)); });
}

double sentSum = 0;
long sentCount = 0;

std::int32_t KELAPI_CALL AddDepth(double metres) {
    sentSum += metres;
    ++sentCount;
    return 0;
}

// A mode's set-up of the form before its first line, if any.
void (*configureForm)(unit1::TForm1& form) = nullptr;

// The file's DBT and DPT lines, counted once and outside the lines' run.
long DepthLines(const Lines& lines) {
    long n = 0;
    for (std::string_view line : lines)
        n += depth::ClassifySentence(depth::SentenceOf(line)) != depth::SentenceKind::None;
    return n;
}

// The form as a run has it, with the host link adding up the depths.
template <class Feed>
RunResult RunForm(const Lines& lines, long repeat, Feed feed) {
    vcl::Application->Initialize();
    hostlink::Kel.kelSetDepth = AddDepth;
    unit1::TForm1 form(nullptr);
    if (configureForm) configureForm(form);
    // The shallow alarm on, as a boat under way has it: armed, every depth
    // checked against it, none of the recording's (0.5 m and deeper) below
    // it. BENCH_SHALLOW_ALARM sets another threshold in metres (0: off); one
    // the recording crosses measures its rare raising and ending as well.
    const char* alarm = std::getenv("BENCH_SHALLOW_ALARM");
    form.Alarm.SetThreshold(alarm ? std::atof(alarm) : 0.3);
    // Each line as line assembly hands it over, made before the run: what
    // is counted is ProcessLine's work, not the bench's copying.
    const std::vector<std::string> assembled(lines.begin(), lines.end());
    RunResult r;
    for (long i = 0; i < repeat; ++i) {
        for (const std::string& line : assembled) {
            ++r.lines;
            feed(form, line);
        }
    }
    r.sent = DepthLines(lines) * repeat;
    r.hostCalls = sentCount;
    r.depthSum = sentSum;
    if (form.Recording.Written() + form.Recording.Dropped() > 0) {
        form.Recording.Finish(std::chrono::seconds(60));
        r.recorded = form.Recording.Written();
        r.notRecorded = form.Recording.Dropped() + form.Recording.Discarded();
    }
    return r;
}

RunResult RunProcessLine(const Lines& lines, long repeat) {
    return RunForm(lines, repeat, [](unit1::TForm1& form, const std::string& line) { form.ProcessLine(line); });
}

// Under callgrind the threads take turns, and a writer left without one
// would see its queue fill: every so often the run waits for it, as a disk
// at its own pace lets it keep up. The writer counts what it has handed to
// the files, at least once a second. callgrind.sh leaves this wait uncounted.
[[gnu::noinline]] void WaitForWriter(const unit1::TForm1& form, std::uint64_t fed) {
    while (form.Recording.Written() + form.Recording.Dropped() < fed)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
// Fed between two waits: a quarter of the recorder's queue, entries' heads and rows included.
constexpr std::size_t kBytesBetweenWaits = recording::Recorder::kQueueBytes / 4 / 3;

// ProcessLine with the offset, the spike filter and the recording on, as a
// survey has them. The recorder's thread writes to a fresh folder under
// BENCH_RECORD_DIR (default /tmp); callgrind.sh counts the main thread alone
// in this mode, and the writer's own work is bench_gb_recorder's.
RunResult RunSoundings(const Lines& lines, long repeat) {
    configureForm = [](unit1::TForm1& form) {
        form.Offset.Set(0.3, false);
        form.FilterOn = true;
        const char* base = std::getenv("BENCH_RECORD_DIR");
        form.StartRecording(std::string(base ? base : "/tmp") + "/bathyra-bench-" + std::to_string(::getpid()));
    };
    return RunForm(
        lines, repeat,
        [fed = std::uint64_t(0), bytes = std::size_t(0)](unit1::TForm1& form, const std::string& line) mutable {
            form.ProcessLine(line);
            ++fed;
            if ((bytes += line.size()) < kBytesBetweenWaits) return;
            bytes = 0;
            WaitForWriter(form, fed);
        });
}

RunResult RunAssembly(const Lines& lines, long repeat) {
    return RunForm(lines, repeat, [](unit1::TForm1& form, const std::string& line) {
        for (const char c : line) form.AssembleByte(static_cast<std::uint8_t>(c));
        form.AssembleByte('\r');
        form.AssembleByte('\n');
    });
}

struct Mode {
    const char* name;
    RunResult (*run)(const Lines& lines, long repeat);
};

constexpr Mode kModes[] = {
    {"decode", RunDecode},       {"filter", RunFilter},     {"processline", RunProcessLine},
    {"soundings", RunSoundings}, {"assembly", RunAssembly},
};

std::string DefaultFile() {
    std::string_view here = __FILE__;
    here = here.substr(0, here.rfind('/') + 1);
    return std::string(here) + "../tests/data/realworld-depth-sentences.nmea";
}

// Lines end at CR, LF or both; blank lines never reach the decoder.
Lines SplitLines(std::string_view text) {
    Lines lines;
    while (!text.empty()) {
        const auto end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        if (!textutil::IsBlank(line)) lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

int Usage() {
    std::fprintf(stderr, "usage: bench_decode [--mode=NAME] [file] [repeat]\nmodes:");
    for (const Mode& m : kModes) std::fprintf(stderr, " %s", m.name);
    std::fprintf(stderr, "\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const Mode* mode = &kModes[0];
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.rfind("--mode=", 0) == 0) {
            mode = nullptr;
            for (const Mode& m : kModes)
                if (arg.substr(7) == m.name) mode = &m;
            if (!mode) return Usage();
        } else if (arg.rfind("--", 0) == 0) {
            return Usage();
        } else {
            positional.emplace_back(arg);
        }
    }
    if (positional.size() > 2) return Usage();
    const std::string file = positional.size() > 0 ? positional[0] : DefaultFile();
    long repeat = 20000;
    if (positional.size() > 1) {
        char* end = nullptr;
        repeat = std::strtol(positional[1].c_str(), &end, 10);
        if (*end != '\0' || repeat < 0) return Usage();
    }

    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "bench_decode: cannot read %s\n", file.c_str());
        return 1;
    }
    std::ostringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    const Lines lines = SplitLines(text);

    const auto start = std::chrono::steady_clock::now();
    const RunResult r = mode->run(lines, repeat);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    const double perSecond = elapsed.count() > 0 ? double(r.lines) / elapsed.count() : 0.0;
    std::printf(
        "mode=%s file_lines=%zu repeat=%ld lines=%ld depth_lines=%ld host_calls=%ld seconds=%.3f "
        "lines_per_second=%.0f depth_sum=%.6f recorded_lines=%llu lines_not_recorded=%llu\n",
        mode->name, lines.size(), repeat, r.lines, r.sent, r.hostCalls, elapsed.count(), perSecond, r.depthSum,
        static_cast<unsigned long long>(r.recorded), static_cast<unsigned long long>(r.notRecorded));
    return 0;
}
