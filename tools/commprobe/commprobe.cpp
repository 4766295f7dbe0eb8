// commprobe <port number> <byte count> [timeout ms]
//
// Opens COM<port number> through TCommPort at 4800 baud and prints every
// byte that its OnDataAvail handler takes with ReadChar as two upper-case
// hex digits on stdout, flushed per handler call, with a newline at the end.
// Stops when <byte count> bytes have arrived or the time-out (default 10000
// ms) has passed, closes the port and exits with:
//   0  all bytes arrived      1  time-out before that
//   2  Open failed ("Error opening com port" shown, dismissed by the test)
//   64 bad arguments
// A summary line goes to stderr.
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "components/CommPort/CommPort.h"
#include "framework/Forms.h"
#include "framework/Synchronize.h"

using namespace commport;

namespace {

bool ParseNumber(const char* text, long long min, long long max, long long& out) {
    const char* end = text + std::strlen(text);
    const auto [last, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && last == end && out >= min && out <= max;
}

int Usage() {
    std::fprintf(stderr, "usage: commprobe <port number 1-255> <byte count> [timeout ms]\n");
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    long long portNumber = 0, wanted = 0, timeoutMs = 10000;
    if (argc < 3 || argc > 4) return Usage();
    if (!ParseNumber(argv[1], 1, kMaxComPort, portNumber) || !ParseNumber(argv[2], 0, INT32_MAX, wanted) ||
        (argc == 4 && !ParseNumber(argv[3], 0, INT32_MAX, timeoutMs)))
        return Usage();

    vcl::SetMainThread();
    vcl::Application->SetTitle("commprobe");

    TCommPort port(nullptr);
    port.SetComNumber(static_cast<cpTComNumber>(portNumber - 1));
    port.SetBaudRate(br4800);
    long long received = 0;
    port.OnDataAvail = [&](vcl::TObject*, std::int32_t) {
        for (std::int16_t c; (c = port.ReadChar()) != -1; ++received) std::printf("%02X", static_cast<unsigned>(c));
        std::fflush(stdout);
    };
    if (!port.Open()) {
        std::fprintf(stderr, "commprobe: COM%lld could not be opened\n", portNumber);
        return 2;
    }
    vcl::WaitRunningSynchronize([&] { return received >= wanted; }, std::chrono::milliseconds(timeoutMs));
    port.Close();
    std::printf("\n");
    std::fflush(stdout);
    std::fprintf(stderr, "commprobe: received %lld of %lld bytes\n", received, wanted);
    return received >= wanted ? 0 : 1;
}
