#include "framework/ThreadStart.h"

namespace vcl {

std::thread StartThread(std::function<void()> body) { return std::thread(std::move(body)); }

}  // namespace vcl
