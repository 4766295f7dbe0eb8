#pragma once
// The native (windowless) platform layer: what would reach the screen is
// recorded here instead, so tests can read it back.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vcl::native {

struct ShownMessage {
    enum Kind { Info, Error } kind;
    std::string text;  // as the user would read it
    std::string caption;
};

// Every message box shown so far, oldest first (main thread only).
std::vector<ShownMessage>& ShownMessages();

// Runs inside each message box, as the modal loop of a real one would; a
// test uses it to act while the box is "open".
void SetModalLoopHook(std::function<void()> hook);

// Runs inside Application->ProcessMessages after the pending synchronised
// calls, standing in for the window messages that would be dispatched.
void SetProcessMessagesHook(std::function<void()> hook);
void RunProcessMessagesHook();

}  // namespace vcl::native
