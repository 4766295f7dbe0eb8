// Line assembly: the same bytes, split into data-available calls in any way
// (with short and long counts, bytes arriving while a line is processed and
// nested calls from the message dispatch), hand the same lines to
// ProcessLine, and leave the same unfinished line, as when they arrive in
// whole buffers.
//
// Input: the bytes of the line, then, from the end of the input, the plan
// of portions, counts and nested calls.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/native/NativeUi.h"
#include "tests/fuzz/fuzz_form.h"
#include "tests/native/support/commport_fixture.h"
#include "tests/native/support/depth_reference.h"
#include "tests/native/support/memo_lines.h"

using namespace commport;

using fuzzsupport::Fail;

namespace {

struct Outcome {
    std::vector<std::string> lines;
    std::string rxLine;
    std::vector<double> depths;
};

// The port's receive buffer, fed from the input's bytes as far as it has room.
class Feed {
public:
    explicit Feed(const std::string& bytes) : bytes_(bytes) {}
    bool Done() const { return at_ == bytes_.size(); }
    void Push(std::size_t n) {
        auto& port = *fuzzsupport::Form().CommPort1;
        n = std::min({n, bytes_.size() - at_, std::size_t{port.InBuffSize() - CommPortTestAccess::ReceiveCount(port)}});
        CommPortTestAccess::QueueReceived(port, std::string_view(bytes_).substr(at_, n));
        at_ += n;
    }

private:
    const std::string& bytes_;
    std::size_t at_ = 0;
};

std::int32_t Buffered() {
    return static_cast<std::int32_t>(CommPortTestAccess::ReceiveCount(*fuzzsupport::Form().CommPort1));
}

void DataAvail(std::int32_t count) {
    unit1::TForm1& form = fuzzsupport::Form();
    form.CommPort1DataAvail(form.CommPort1, count);
}

// Runs `deliver` from a clean state and collects what reached ProcessLine.
// The log is emptied at every dispatch, so its 1000-line rule never cuts it.
template <typename Deliver>
Outcome Run(Deliver deliver, const std::function<void()>& atDispatch) {
    unit1::TForm1& form = fuzzsupport::Form();
    testsupport::HostRecorder& host = fuzzsupport::Host();
    Outcome out;
    const auto harvest = [&] {
        const auto logged = testsupport::MemoLines(*form.Memo1);
        out.lines.insert(out.lines.end(), logged.begin(), logged.end());
        form.Memo1->Clear();
    };
    form.Memo1->Clear();
    host.depths.clear();
    host.calls.clear();
    unit1::RxLine.clear();
    vcl::native::SetProcessMessagesHook([&] {
        harvest();
        if (atDispatch) atDispatch();
    });
    deliver();
    while (Buffered() > 0) DataAvail(Buffered());
    vcl::native::SetProcessMessagesHook(nullptr);
    harvest();
    out.rxLine = unit1::RxLine;
    out.depths = host.depths;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::StartRun();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider plan(data, size);
    const std::string bytes = plan.ConsumeRandomLengthString();

    const Outcome whole = Run(
        [&] {
            Feed feed(bytes);
            while (!feed.Done()) {
                feed.Push(bytes.size());
                DataAvail(Buffered());
            }
        },
        nullptr);

    Feed feed(bytes);
    const auto nested = [&] {
        const std::uint8_t step = plan.ConsumeIntegral<std::uint8_t>();
        if (step & 1) feed.Push(step >> 2);  // bytes arrive while the line is processed
        if (step & 2) DataAvail(step & 4 ? Buffered() : step >> 3);
    };
    const Outcome split = Run(
        [&] {
            while (!feed.Done()) {
                feed.Push(plan.remaining_bytes() > 0 ? plan.ConsumeIntegralInRange<std::size_t>(1, 300) : bytes.size());
                switch (plan.ConsumeIntegral<std::uint8_t>() % 4) {
                case 0:
                    DataAvail(Buffered());
                    break;
                case 1:
                    DataAvail(plan.ConsumeIntegralInRange<std::int32_t>(0, Buffered()));
                    break;
                case 2:
                    DataAvail(Buffered() + plan.ConsumeIntegral<std::uint8_t>());
                    break;
                default:
                    DataAvail(-plan.ConsumeIntegral<std::uint8_t>());
                    break;
                }
            }
        },
        nested);

    if (split.lines != whole.lines) Fail("the lines depend on the split");
    if (split.rxLine != whole.rxLine) Fail("the unfinished line depends on the split");
    if (split.depths.size() != whole.depths.size() ||
        !std::equal(split.depths.begin(), split.depths.end(), whole.depths.begin(),
                    [](double a, double b) { return testsupport::Bits(a) == testsupport::Bits(b); }))
        Fail("the depths sent depend on the split");
    return 0;
}
