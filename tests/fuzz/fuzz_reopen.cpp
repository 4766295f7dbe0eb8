// The adapter pulled and brought back at any point of the byte stream, also
// while a line's processing dispatches messages: every depth the host gets
// comes from one whole sentence sent either wholly before a pull (its line
// end included) or wholly after the return, decoded as the decoder decodes
// that sentence alone, in the order sent; and every sentence sent after the
// last return reaches the host.
//
// The form and its port run on the scripted driver, with the fake clock
// driving the reopen timer. Input: the bytes the sounder sends, then, from
// the end of the input, the plan: portions of those bytes, pulls, returns.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/DepthDecoder.h"
#include "components/CommPort/native/ScriptedSerialDriver.h"
#include "framework/native/NativeClock.h"
#include "framework/native/NativeUi.h"
#include "tests/fuzz/fuzz_form.h"
#include "tests/native/support/commport_fixture.h"
#include "tests/native/support/depth_reference.h"

using namespace commport;

using fuzzsupport::Fail;
using serial::scripted::ScriptedSerialDriver;

namespace {

ScriptedSerialDriver& Driver() { return ScriptedSerialDriver::Instance(); }

// What the far end sent between two pulls (the first from Start).
using Stretch = std::string;

// The depths of the sentences that lie wholly inside one stretch: each
// segment between its start and a line end, or between two line ends.
std::vector<double> WholeSentenceDepths(const Stretch& sent) {
    std::vector<double> depths;
    std::size_t from = 0;
    for (std::size_t at = 0; at < sent.size(); ++at) {
        if (sent[at] != '\r' && sent[at] != '\n') continue;
        const std::string_view line(sent.data() + from, at - from);
        from = at + 1;
        const depth::SentenceKind kind = depth::ClassifySentence(line);
        if (kind != depth::SentenceKind::None)
            depths.push_back(kind == depth::SentenceKind::DBT ? depth::DecodeDbt(line) : depth::DecodeDpt(line));
    }
    return depths;
}

bool Same(double a, double b) { return testsupport::Bits(a) == testsupport::Bits(b); }

class Sounder {
public:
    explicit Sounder(const std::string& bytes) : bytes_(bytes) { stretches_.emplace_back(); }
    bool Done() const { return at_ == bytes_.size(); }
    bool Away() const { return away_; }
    const std::vector<Stretch>& Stretches() const { return stretches_; }

    // Bytes sent while the adapter is away reach nothing.
    void Send(std::size_t n) {
        n = std::min(n, bytes_.size() - at_);
        const std::string_view portion = std::string_view(bytes_).substr(at_, n);
        at_ += n;
        if (away_) return;
        for (std::string_view rest = portion; !rest.empty() && !away_;) {
            const std::size_t taken =
                Driver().PushInput(1, rest.substr(0, std::max<std::size_t>(Driver().InputRoom(1), 1)));
            stretches_.back().append(rest.substr(0, taken));
            rest.remove_prefix(taken);
            if (!rest.empty()) PumpFor(std::chrono::milliseconds(2));
        }
    }
    void Pull(std::uint32_t error) {
        if (away_) return;
        away_ = true;
        Driver().Unplug(1, error);
        stretches_.emplace_back();
    }
    void Return() {
        if (!away_) return;
        if (!PumpUntil([] { return !Driver().State(1).open; }, std::chrono::seconds(5)))
            Fail("the pulled adapter's handle was never closed");
        Driver().Replug(1);
        away_ = false;
        vcl::native::AdvanceTime(std::chrono::milliseconds(TCommPort::kReopenInterval));
        if (!Driver().State(1).open) Fail("the port did not reopen on the timer");
    }

private:
    const std::string& bytes_;
    std::size_t at_ = 0;
    bool away_ = false;
    std::vector<Stretch> stretches_;
};

constexpr std::uint32_t kGoneErrors[] = {serial::ERROR_ACCESS_DENIED, serial::ERROR_NOT_READY,
                                         serial::ERROR_GEN_FAILURE, serial::ERROR_BROKEN_PIPE};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::StartRun();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider plan(data, size);
    const std::string bytes = plan.ConsumeRandomLengthString();
    unit1::TForm1& form = fuzzsupport::Form();
    testsupport::HostRecorder& host = fuzzsupport::Host();

    // The last input left its port open and drained, with the line it did
    // not end still being assembled.
    unit1::RxLine.clear();
    host.depths.clear();
    form.Memo1->Clear();

    Sounder sounder(bytes);
    int pullAtDispatch = 0;  // the n-th line's dispatch from now pulls the adapter
    std::uint32_t error = kGoneErrors[0];
    vcl::native::SetProcessMessagesHook([&] {
        if (!unit1::Processing || pullAtDispatch == 0 || --pullAtDispatch > 0) return;
        sounder.Pull(error);
    });
    while (!sounder.Done() && plan.remaining_bytes() > 0) {
        const std::uint8_t step = plan.ConsumeIntegral<std::uint8_t>();
        error = kGoneErrors[(step >> 3) % std::size(kGoneErrors)];
        switch (step % 6) {
        case 0:
        case 1:
            sounder.Send(plan.ConsumeIntegralInRange<std::size_t>(1, 200));
            break;
        case 2:
            PumpFor(std::chrono::milliseconds(step >> 5));  // the workers take what was sent
            break;
        case 3:
            sounder.Pull(error);
            break;
        case 4:
            sounder.Return();
            break;
        default:
            pullAtDispatch = 1 + (step >> 6);
            break;
        }
    }
    pullAtDispatch = 0;
    sounder.Return();
    sounder.Send(bytes.size());
    // The driver's queue first: once it is empty, a read pass that took
    // from it is either done (its bytes counted) or waited for by the lock.
    if (!PumpUntil(
            [&] {
                return Driver().State(1).inputQueued == 0 &&
                       CommPortTestAccess::ReceiveCountAfterReadPass(*form.CommPort1) == 0;
            },
            std::chrono::seconds(10)))
        Fail("the bytes after the last return were never taken");
    vcl::native::SetProcessMessagesHook(nullptr);
    if (!form.CommPort1->Connected()) Fail("the run ended");

    // In the order sent: the last stretch whole, after a subsequence of the
    // earlier ones.
    const std::vector<Stretch>& stretches = sounder.Stretches();
    const std::vector<double> last = WholeSentenceDepths(stretches.back());
    const std::vector<double>& got = host.depths;
    if (got.size() < last.size() || !std::equal(last.begin(), last.end(), got.end() - last.size(), Same))
        Fail("the sentences after the last return did not all reach the host, or not alone");
    std::vector<double> earlier;
    for (std::size_t i = 0; i + 1 < stretches.size(); ++i) {
        const std::vector<double> depths = WholeSentenceDepths(stretches[i]);
        earlier.insert(earlier.end(), depths.begin(), depths.end());
    }
    auto candidate = earlier.begin();
    for (auto it = got.begin(); it != got.end() - last.size(); ++it) {
        candidate = std::find_if(candidate, earlier.end(), [&](double d) { return Same(d, *it); });
        if (candidate == earlier.end()) Fail("a depth from no whole sentence of one stretch reached the host");
        ++candidate;
    }
    return 0;
}
