#include "tests/native/support/watchdog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace testsupport {

Watchdog::Watchdog(std::chrono::seconds limit) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "a test";
    thread_ = std::thread([this, limit, name] {
        std::unique_lock lock(mutex_);
        if (stopped_.wait_for(lock, limit, [this] { return stop_; })) return;
        std::fprintf(stderr, "watchdog: %s did not finish within %lld s (deadlock?)\n", name.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(3);
    });
}

Watchdog::~Watchdog() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    stopped_.notify_all();
    thread_.join();
}

}  // namespace testsupport
