#pragma once
// The framework's thread class.
//
// Thread contract: a TThread is created suspended by the main thread; Resume
// starts its Execute on a new thread. Terminate only raises the Terminated
// flag, which Execute polls. WaitFor (main thread) returns once Execute has
// ended and runs the synchronised calls of all workers while it waits. The
// object is never freed by its own thread: its creator deletes it after WaitFor.
// Only suspended creation is offered (the constructor throws otherwise):
// Execute must not start before the derived object is complete. The OS
// thread is made by Resume, which throws std::system_error when it cannot be.
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <thread>

#include "framework/Classes.h"

namespace vcl {

class TThread : public TObject {
public:
    explicit TThread(bool createSuspended);
    ~TThread() override;  // waits for a started thread that has not ended
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Resume();
    void Terminate() { terminated_.store(true); }
    bool Terminated() const { return terminated_.load(); }
    void WaitFor();
    // At most `timeout`, running synchronised calls as WaitFor does; true when
    // the thread has ended.
    bool WaitFor(std::chrono::milliseconds timeout);
    bool Finished() const { return finished_.load(); }
    // The exception that ended Execute, if any; read it after WaitFor.
    std::exception_ptr FatalException() const { return fatal_; }

protected:
    virtual void Execute() = 0;
    void Synchronize(const std::function<void()>& call);

private:
    void Run();

    std::thread thread_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    bool started_ = false;
    std::exception_ptr fatal_;
};

}  // namespace vcl
