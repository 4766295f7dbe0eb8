#pragma once
// Window texts that change faster than anyone can read them (a depth in the
// title and a log line for every sentence) reach the screen when the message
// loop has nothing else to do, and at the latest every kMaxDelayMs while it
// is busy, rather than once per change: each update of a window costs a round
// trip to the display server, which at hundreds of lines a second was most of
// what a line cost. When the loop is idle, as it is between the sentences of
// a sounder, a change shows at once.
//
// The delay is kept by a framework timer, so that what a display lets escape
// on its tick is shown as any timer's error is, one box at a time.
//
// Thread contract: main thread only.

namespace vcl {

class DeferredDisplay {
public:
    // Brings the window up to date with its model.
    virtual void Show() = 0;

protected:
    ~DeferredDisplay() = default;
};

inline constexpr unsigned kMaxDelayMs = 20;

// `display` is shown at the next idle moment or within kMaxDelayMs.
void ShowLater(DeferredDisplay& display);
// Before `display` goes: it is not shown any more.
void Forget(DeferredDisplay& display);
// Shows every display waiting; the message loop calls it when idle. A
// display that fails does not keep the others from showing; the first
// failure is thrown once all have been tried.
void ShowPendingDisplays();

}  // namespace vcl
