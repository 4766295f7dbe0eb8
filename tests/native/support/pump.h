#pragma once
// Waits that keep the main thread taking synchronised and queued calls, as
// a message loop would.
#include <chrono>
#include <functional>

// Runs pending calls until `done` holds or the time-out passes; returns done().
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));
// Runs pending calls for a while.
void PumpFor(std::chrono::milliseconds duration);
