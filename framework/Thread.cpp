#include "framework/Thread.h"

#include <stdexcept>

#include "framework/Synchronize.h"
#include "framework/ThreadStart.h"

namespace vcl {

TThread::TThread(bool createSuspended) {
    // Claims the main thread for the creator when nothing has yet.
    IsMainThread();
    if (!createSuspended)
        throw std::invalid_argument(
            "TThread must be created suspended: Execute may only start once the derived object is complete");
}

TThread::~TThread() {
    if (!thread_.joinable()) return;
    Terminate();
    WaitFor();
}

void TThread::Resume() {
    if (started_) return;
    thread_ = StartThread([this] { Run(); });
    started_ = true;
}

void TThread::WaitFor() { WaitFor(std::chrono::milliseconds::max()); }

bool TThread::WaitFor(std::chrono::milliseconds timeout) {
    if (!thread_.joinable()) return true;
    // Off the main thread no call is run and this is a plain wait.
    if (!WaitRunningSynchronize([this] { return finished_.load(); }, timeout)) return false;
    thread_.join();
    return true;
}

void TThread::Synchronize(const std::function<void()>& call) { vcl::Synchronize(call); }

void TThread::Run() {
    try {
        Execute();
    } catch (...) {
        fatal_ = std::current_exception();
    }
    finished_.store(true);
    NotifySynchronizeWaiters();
}

}  // namespace vcl
