#include "framework/Thread.h"

#include <stdexcept>

#include "framework/Synchronize.h"

namespace vcl {

TThread::TThread(bool createSuspended) {
    // Claims the main thread for the creator when nothing has yet.
    IsMainThread();
    if (!createSuspended)
        throw std::invalid_argument("TThread must be created suspended: Execute may only start once the derived object is complete");
}

TThread::~TThread() {
    if (!thread_.joinable()) return;
    Terminate();
    WaitFor();
}

void TThread::Resume() {
    if (started_) return;
    started_ = true;
    thread_ = std::thread([this] { Run(); });
}

void TThread::WaitFor() {
    if (!thread_.joinable()) return;
    if (IsMainThread()) WaitRunningSynchronize([this] { return finished_.load(); });
    thread_.join();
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
