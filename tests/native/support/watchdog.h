#pragma once
// Ends the test program when a test hangs (a deadlock between the main
// thread and a worker), so that it fails with a message instead of holding
// the whole run until its time-out.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testsupport {

class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace testsupport
