#pragma once
// Calls that worker threads hand to the main thread.
//
// Thread contract: Synchronize is called by any thread but the main thread
// and blocks it until the main thread has run the call; an exception thrown
// by the call is thrown again in the calling worker. CheckSynchronize runs on
// the main thread only, takes the pending calls one at a time and holds no
// lock while a call runs, so a call may itself run CheckSynchronize (nested
// message dispatch) without deadlock. Queue may be called by any thread.
#include <chrono>
#include <functional>

namespace vcl {

// Marks the calling thread as the main thread (done once at start-up; the
// first thread that uses the framework is taken otherwise).
void SetMainThread();
bool IsMainThread();

// Called from the worker, after a call has been queued, so that the GUI can
// wake its message loop (the Windows build posts a message).
void SetSynchronizeWakeHook(std::function<void()> hook);

void Synchronize(const std::function<void()>& call);

// Hands a call to the main thread without waiting for it: it runs at the
// next CheckSynchronize, after the calls queued before it. Callable from any
// thread, the main thread included (the call then runs later, once the
// current handler has returned to a message loop). An exception it throws
// leaves that CheckSynchronize, after which the remaining calls stay queued.
void Queue(std::function<void()> call);

// Runs every pending call; true when at least one ran. Takes no lock when
// none is pending, so that it may run between every two messages.
bool CheckSynchronize();

// Waits on the main thread until `done` holds or the time-out passes, running
// pending calls meanwhile. Woken by NotifySynchronizeWaiters and by every
// queued call. Returns done().
bool WaitRunningSynchronize(const std::function<bool()>& done,
                            std::chrono::milliseconds timeout = std::chrono::milliseconds::max());
void NotifySynchronizeWaiters();

}  // namespace vcl
