// Prints the spike filter's verdict on each depth of an NMEA file as a
// Markdown table: the line, the depth the sentence carries in metres, and
// whether it is sent or dropped and why. Lines that are no DBT or DPT
// sentence give no depth and no row. The filter runs as the program runs it
// on one uninterrupted input, with the default limits or those given.
//
//   filter_table [--share PERCENT] [--distance METRES] [--readings N] FILE
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "app/DepthDecoder.h"
#include "app/SpikeFilter.h"

namespace {

int Usage() {
    std::fputs("usage: filter_table [--share PERCENT] [--distance METRES] [--readings N] FILE\n", stderr);
    return 2;
}

std::string DepthText(double metres) {
    if (metres == depth::kNoDepth) return "no depth";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", metres);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const std::map<std::string_view, std::string_view> options{
        {"--share", spikefilter::kShareKey},
        {"--distance", spikefilter::kDistanceKey},
        {"--readings", spikefilter::kReadingsKey},
    };
    std::map<std::string_view, std::string, std::less<>> texts;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const auto option = options.find(argv[i]);
        if (option != options.end() && i + 1 < argc)
            texts[option->second] = argv[++i];
        else if (option == options.end() && !path && argv[i][0] != '-')
            path = argv[i];
        else
            return Usage();
    }
    if (!path) return Usage();
    const spikefilter::Settings settings =
        spikefilter::LimitsFromSettings([&](std::string_view key, std::string_view def) {
            const auto found = texts.find(key);
            return found == texts.end() ? std::string(def) : found->second;
        });
    if (!settings.problem.empty()) {
        std::fprintf(stderr, "filter_table: %s\n", settings.problem.c_str());
        return 2;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "filter_table: cannot read %s\n", path);
        return 1;
    }

    spikefilter::SpikeFilter filter(settings.limits);
    int lineNumber = 0;
    int depths = 0;
    std::puts("| line | depth (m) | verdict |\n|---:|---:|---|");
    for (std::string line; std::getline(file, line);) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const depth::SentenceKind kind = depth::ClassifySentence(line);
        if (kind == depth::SentenceKind::None) continue;
        ++depths;
        const double metres = kind == depth::SentenceKind::DBT ? depth::DecodeDbt(line) : depth::DecodeDpt(line);
        const spikefilter::Verdict verdict = filter.Take(metres);
        const std::string_view why = spikefilter::VerdictText(verdict);
        std::string said = spikefilter::Sent(verdict) ? "sent" : "dropped: " + std::string(why);
        if (verdict == spikefilter::Verdict::NewBottom) said += ": " + std::string(why);
        std::printf("| %d | %s | %s |\n", lineNumber, DepthText(metres).c_str(), said.c_str());
    }
    const spikefilter::Counters& counts = filter.Counts();
    std::printf("\n%d depths, %llu dropped: %llu out of range, %llu spikes.\n", depths,
                static_cast<unsigned long long>(counts.Filtered()), static_cast<unsigned long long>(counts.outOfRange),
                static_cast<unsigned long long>(counts.spikes));
    return 0;
}
