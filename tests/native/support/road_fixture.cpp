#include "tests/native/support/road_fixture.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "framework/Forms.h"
#include "framework/Synchronize.h"
#include "framework/native/NativeUi.h"
#include "tests/native/support/memo_lines.h"

namespace testsupport {

RoadFixture::RoadFixture() : driver(serial::scripted::ScriptedSerialDriver::Instance()) {}

void RoadFixture::SetUp() {
    FormFixture::SetUp();
    driver.Reset();
    driver.SetCallLog(false);
    vcl::Application->ClearTerminated();
}

void RoadFixture::TearDown() {
    FormFixture::TearDown();
    vcl::Application->ClearTerminated();
}

void RoadFixture::Start(const std::string& port, const std::string& baud) {
    form->cPort->SetText(port);
    form->cBaud->SetText(baud);
    form->bStart->Click();
}

void RoadFixture::Stop() { form->bStop->Click(); }

void RoadFixture::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t taken = driver.PushInput(1, bytes.substr(0, std::max<std::size_t>(driver.InputRoom(1), 1)));
        bytes.remove_prefix(taken);
        if (!bytes.empty()) PumpFor(std::chrono::milliseconds(5));
    }
}

bool RoadFixture::PumpUntilDepths(std::size_t count, std::chrono::milliseconds timeout) {
    return PumpUntil([&] { return host.depths.size() >= count; }, timeout);
}

bool RoadFixture::PumpUntilClosed(std::chrono::milliseconds timeout) {
    return PumpUntil([&] { return !driver.State(1).open && !form->CommPort1->Connected(); }, timeout);
}

std::vector<std::string> RoadFixture::Logged() const { return MemoLines(*form->Memo1); }

std::vector<std::string> RoadFixture::Calls(const std::string& name) const {
    std::vector<std::string> out;
    for (const HostCall& call : host.calls)
        if (name.empty() || call.name == name) out.push_back(call.arg.empty() ? call.name : call.name + " " + call.arg);
    return out;
}

void AtDispatchOfLine(int n, std::function<void()> action) {
    auto seen = std::make_shared<int>(0);
    auto once = std::make_shared<std::function<void()>>(std::move(action));
    vcl::native::SetProcessMessagesHook([seen, once, n] {
        // Only the dispatch at the end of a decoded line counts.
        if (!unit1::Processing) return;
        if (++*seen != n || !*once) return;
        auto run = std::move(*once);
        *once = nullptr;
        run();
    });
}

}  // namespace testsupport
