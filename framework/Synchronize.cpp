#include "framework/Synchronize.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace vcl {

namespace {

struct PendingCall {
    const std::function<void()>* call;
    std::exception_ptr error;
    bool done = false;
    // Set for a queued call: the call is owned here and nobody waits for it.
    std::unique_ptr<std::function<void()>> owned;
};

struct SyncState {
    std::mutex mutex;
    std::condition_variable callDone;  // workers wait here for their call
    std::condition_variable mainWake;  // the main thread waits here
    std::deque<PendingCall*> queue;
    std::uint64_t generation = 0;  // bumped by every queued call and notification
    std::function<void()> wakeHook;
};

// The queue's length, written under the mutex with every push and pop and
// read without it, so that the main thread's check between messages takes no
// lock while nothing is pending. Read so, it can only lag behind a push that
// is just happening (the main thread alone pops, so it never shows a call
// that is gone). Every push is followed by its wake: the condition variable,
// whose wait takes the mutex, or the hook's posted message, whose queue is
// itself locked. Either orders the push before the main thread's next read,
// so relaxed loads and stores suffice. Outside the state, so that reading it
// needs no initialisation guard.
std::atomic<std::size_t> pendingCalls{0};

// Never destroyed: a worker may still be leaving Synchronize while static
// destructors run at exit.
SyncState& State() {
    static SyncState* state = new SyncState;
    return *state;
}

std::atomic<std::thread::id> mainThread{};

// Puts a call at the end of the queue and wakes the main thread.
void Enqueue(SyncState& s, PendingCall* pending) {
    std::function<void()> hook;
    {
        std::lock_guard lock(s.mutex);
        s.queue.push_back(pending);
        pendingCalls.store(s.queue.size(), std::memory_order_relaxed);
        ++s.generation;
        hook = s.wakeHook;
    }
    s.mainWake.notify_all();
    if (hook) hook();
}

}  // namespace

void SetMainThread() { mainThread.store(std::this_thread::get_id()); }

bool IsMainThread() {
    std::thread::id none{};
    const std::thread::id self = std::this_thread::get_id();
    if (mainThread.compare_exchange_strong(none, self)) return true;
    return mainThread.load() == self;
}

void SetSynchronizeWakeHook(std::function<void()> hook) {
    SyncState& s = State();
    std::lock_guard lock(s.mutex);
    s.wakeHook = std::move(hook);
}

void Synchronize(const std::function<void()>& call) {
    if (IsMainThread()) {
        call();
        return;
    }
    SyncState& s = State();
    PendingCall pending{&call, nullptr, false, nullptr};
    Enqueue(s, &pending);
    {
        std::unique_lock lock(s.mutex);
        s.callDone.wait(lock, [&] { return pending.done; });
    }
    if (pending.error) std::rethrow_exception(pending.error);
}

void Queue(std::function<void()> call) {
    SyncState& s = State();
    auto owned = std::make_unique<std::function<void()>>(std::move(call));
    Enqueue(s, new PendingCall{owned.get(), nullptr, false, std::move(owned)});
}

namespace {

// Out of line, so that the check while nothing is pending needs no stack frame.
[[gnu::noinline]] bool RunPendingCalls(SyncState& s) {
    std::size_t budget;
    {
        std::lock_guard lock(s.mutex);
        budget = s.queue.size();
    }
    // Only the calls pending on entry: a worker that queues again at once
    // must not keep the main thread here.
    bool ran = false;
    for (; budget > 0; --budget) {
        PendingCall* pending;
        {
            std::lock_guard lock(s.mutex);
            if (s.queue.empty()) break;
            pending = s.queue.front();
            s.queue.pop_front();
            pendingCalls.store(s.queue.size(), std::memory_order_relaxed);
        }
        if (pending->owned) {
            // Freed before the call runs its course, so that an exception
            // leaves nothing behind; the call itself is moved out first.
            std::unique_ptr<PendingCall> queued(pending);
            const std::function<void()> call = std::move(*queued->owned);
            queued.reset();
            ran = true;
            call();
            continue;
        }
        std::exception_ptr error;
        try {
            (*pending->call)();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(s.mutex);
            // Moved, not copied: the worker alone then releases the
            // exception, after it has rethrown and handled it.
            pending->error = std::move(error);
            pending->done = true;  // the worker may free `pending` from here on
        }
        s.callDone.notify_all();
        ran = true;
    }
    return ran;
}

}  // namespace

bool CheckSynchronize() {
    if (pendingCalls.load(std::memory_order_relaxed) == 0 || !IsMainThread()) return false;
    return RunPendingCalls(State());
}

bool WaitRunningSynchronize(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    SyncState& s = State();
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (timeout != std::chrono::milliseconds::max()) deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::uint64_t seen;
        {
            std::lock_guard lock(s.mutex);
            seen = s.generation;
        }
        CheckSynchronize();
        if (done()) return true;
        std::unique_lock lock(s.mutex);
        auto woken = [&] { return s.generation != seen || (!s.queue.empty() && IsMainThread()); };
        if (!deadline) {
            s.mainWake.wait(lock, woken);
        } else if (!s.mainWake.wait_until(lock, *deadline, woken)) {
            lock.unlock();
            CheckSynchronize();
            return done();
        }
    }
}

void NotifySynchronizeWaiters() {
    SyncState& s = State();
    {
        std::lock_guard lock(s.mutex);
        ++s.generation;
    }
    s.mainWake.notify_all();
}

}  // namespace vcl
