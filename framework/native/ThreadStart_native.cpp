#include "framework/ThreadStart.h"

#include <mutex>
#include <system_error>

#include "framework/native/NativeThreads.h"

namespace vcl {

namespace {
struct Failures {
    std::mutex mutex;
    int times = 0;
    int after = 0;
};

Failures& Scripted() {
    static Failures failures;
    return failures;
}

bool NextStartFails() {
    Failures& f = Scripted();
    std::lock_guard lock(f.mutex);
    if (f.times == 0) return false;
    if (f.after > 0) {
        --f.after;
        return false;
    }
    --f.times;
    return true;
}
}  // namespace

namespace native {
void FailThreadStarts(int times, int after) {
    Failures& f = Scripted();
    std::lock_guard lock(f.mutex);
    f.times = times;
    f.after = after;
}
}  // namespace native

std::thread StartThread(std::function<void()> body) {
    // What std::thread throws when the OS refuses.
    if (NextStartFails()) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(body));
}

}  // namespace vcl
