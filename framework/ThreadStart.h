#pragma once
// Starting the OS thread behind a TThread, one source file per platform.
#include <functional>
#include <thread>

namespace vcl {

// Throws std::system_error when the OS cannot make another thread.
std::thread StartThread(std::function<void()> body);

}  // namespace vcl
