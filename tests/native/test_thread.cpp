#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "framework/Dialogs.h"
#include "framework/Forms.h"
#include "framework/Synchronize.h"
#include "framework/Thread.h"
#include "framework/native/NativeThreads.h"
#include "framework/native/NativeUi.h"
#include "tests/native/support/watchdog.h"

using namespace std::chrono_literals;

namespace {

// A worker whose body is given by the test.
class Worker : public vcl::TThread {
public:
    explicit Worker(std::function<void(Worker&)> body) : vcl::TThread(true), body_(std::move(body)) {}
    using vcl::TThread::Synchronize;

protected:
    void Execute() override { body_(*this); }

private:
    std::function<void(Worker&)> body_;
};

class ThreadTest : public ::testing::Test {
protected:
    ThreadTest() {
        vcl::SetMainThread();
        vcl::native::ShownMessages().clear();
        vcl::SetSynchronizeWakeHook([this] { ++queued; });
    }
    ~ThreadTest() override { vcl::SetSynchronizeWakeHook(nullptr); }

    std::atomic<int> queued{0};
};

TEST_F(ThreadTest, RunsOnlyAfterResumeAndLeavesWhenTerminated) {
    std::atomic<bool> started{false};
    std::atomic<int> passes{0};
    auto worker = std::make_unique<Worker>([&](Worker& self) {
        started = true;
        while (!self.Terminated()) {
            ++passes;
            std::this_thread::sleep_for(1ms);
        }
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(started);
    worker->Resume();
    while (passes.load() < 3) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(worker->Finished());
    // Destruction terminates a running thread and waits for it.
    worker.reset();
}

TEST_F(ThreadTest, OnlySuspendedCreationIsOffered) {
    struct Eager : vcl::TThread {
        Eager() : vcl::TThread(false) {}
        void Execute() override {}
    };
    EXPECT_THROW(Eager{}, std::invalid_argument);
}

TEST_F(ThreadTest, SynchronizedCallsRunOnTheMainThreadInsideWaitForWhileTheWorkerBlocks) {
    const auto mainId = std::this_thread::get_id();
    std::vector<int> ranOn;  // main thread only
    std::vector<std::string> seenByWorker;
    Worker worker([&](Worker& self) {
        for (int i = 0; i < 3; ++i) {
            bool ran = false;
            self.Synchronize([&] {
                EXPECT_EQ(std::this_thread::get_id(), mainId);
                ranOn.push_back(i);
                ran = true;
            });
            // The call has completed before Synchronize returns.
            seenByWorker.push_back(ran ? "ran" : "not yet");
        }
    });
    worker.Resume();
    worker.WaitFor();
    EXPECT_TRUE(worker.Finished());
    EXPECT_EQ(ranOn, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(seenByWorker, (std::vector<std::string>{"ran", "ran", "ran"}));
    EXPECT_EQ(queued.load(), 3) << "the wake hook runs once per queued call";
}

TEST_F(ThreadTest, ABoundedWaitForRunsCallsAndTellsWhetherTheThreadEnded) {
    std::atomic<bool> release{false};
    int ran = 0;
    Worker worker([&](Worker& self) {
        self.Synchronize([&] { ++ran; });
        while (!release.load()) std::this_thread::sleep_for(1ms);
    });
    worker.Resume();
    while (ran == 0) ASSERT_FALSE(worker.WaitFor(10ms)) << "cannot end before it is released";
    release = true;
    EXPECT_TRUE(worker.WaitFor(std::chrono::milliseconds(10s)));
    EXPECT_TRUE(worker.Finished());
    EXPECT_TRUE(worker.WaitFor(0ms));
}

TEST_F(ThreadTest, AThreadTheSystemCannotMakeFailsResumeAndMayBeResumedLater) {
    std::atomic<int> runs{0};
    Worker worker([&](Worker&) { ++runs; });
    vcl::native::FailThreadStarts(1);
    EXPECT_THROW(worker.Resume(), std::system_error);
    EXPECT_TRUE(worker.WaitFor(0ms)) << "nothing runs";
    worker.Resume();
    worker.WaitFor();
    EXPECT_EQ(runs.load(), 1);
}

TEST_F(ThreadTest, AnErrorInTheCallIsRaisedAgainInTheWorkerAndEndsIt) {
    std::string caught;
    bool afterSecond = false;
    Worker worker([&](Worker& self) {
        try {
            self.Synchronize([] { throw std::runtime_error("first"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        self.Synchronize([] { throw std::logic_error("second"); });
        afterSecond = true;
    });
    worker.Resume();
    worker.WaitFor();
    EXPECT_EQ(caught, "first");
    EXPECT_FALSE(afterSecond);
    ASSERT_TRUE(worker.FatalException());
    try {
        std::rethrow_exception(worker.FatalException());
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "second");
    }
}

// Each way the main thread takes messages runs a waiting call; a plain wait
// does not.
TEST_F(ThreadTest, PendingCallsRunWhereTheMainThreadTakesMessagesOnly) {
    struct Pump {
        const char* name;
        std::function<void()> run;
    };
    const Pump pumps[] = {
        {"CheckSynchronize", [] { vcl::CheckSynchronize(); }},
        {"ProcessMessages", [] { vcl::Application->ProcessMessages(); }},
        {"ShowMessage", [] { vcl::ShowMessage("modal"); }},
        {"WaitRunningSynchronize", [] { vcl::WaitRunningSynchronize([] { return false; }, 1ms); }},
    };
    for (const Pump& pump : pumps) {
        SCOPED_TRACE(pump.name);
        const int before = queued.load();
        std::atomic<bool> ran{false};
        Worker worker([&](Worker& self) { self.Synchronize([&] { ran = true; }); });
        worker.Resume();
        while (queued.load() == before) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(30ms);  // a plain wait
        EXPECT_FALSE(ran);
        pump.run();
        EXPECT_TRUE(ran);
        worker.WaitFor();
    }
}

TEST_F(ThreadTest, ACallMayDispatchAnotherWorkersCallInsideIt) {
    std::vector<std::string> order;
    Worker b([&](Worker& self) { self.Synchronize([&] { order.push_back("b"); }); });
    Worker a([&](Worker& self) {
        self.Synchronize([&] {
            order.push_back("a begins");
            b.Resume();
            // A nested message dispatch, as line processing does.
            ASSERT_TRUE(vcl::WaitRunningSynchronize([&] { return order.size() == 2; }, 5s));
            order.push_back("a ends");
        });
    });
    a.Resume();
    a.WaitFor();
    b.WaitFor();
    EXPECT_EQ(order, (std::vector<std::string>{"a begins", "b", "a ends"}));
}

TEST_F(ThreadTest, WaitRunningSynchronizeTimesOutOrWakesOnNotify) {
    EXPECT_FALSE(vcl::WaitRunningSynchronize([] { return false; }, 20ms));

    std::atomic<bool> flag{false};
    std::thread other([&] {
        std::this_thread::sleep_for(20ms);
        flag = true;
        vcl::NotifySynchronizeWaiters();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(vcl::WaitRunningSynchronize([&] { return flag.load(); }, 60s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << "not woken by the notification";
    other.join();
}

// The main thread as the window build runs it: asleep until the wake hook
// posts, then one check without a lock. A check that missed the call whose
// post woke it would leave that call's worker blocked for good.
TEST_F(ThreadTest, EveryPostedWakeFindsTheCallQueuedBeforeIt) {
    testsupport::Watchdog watchdog(120s);
    std::mutex mutex;
    std::condition_variable posted;
    int messages = 0;
    vcl::SetSynchronizeWakeHook([&] {
        {
            std::lock_guard lock(mutex);
            ++messages;
        }
        posted.notify_one();
    });
    constexpr int kWorkers = 3;
    constexpr int kRounds = 2000;
    std::atomic<int> ran{0};
    std::vector<std::unique_ptr<Worker>> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.push_back(std::make_unique<Worker>([&](Worker& self) {
            for (int i = 0; i < kRounds; ++i) {
                self.Synchronize([&] { ++ran; });
                vcl::Queue([&] { ++ran; });
            }
        }));
        workers.back()->Resume();
    }
    while (ran.load() < kWorkers * kRounds * 2) {
        {
            std::unique_lock lock(mutex);
            posted.wait(lock, [&] { return messages > 0; });
            --messages;
        }
        vcl::CheckSynchronize();
    }
    for (auto& worker : workers) worker->WaitFor();
    vcl::SetSynchronizeWakeHook(nullptr);
    EXPECT_FALSE(vcl::CheckSynchronize()) << "a call left behind or counted twice";
}

}  // namespace
