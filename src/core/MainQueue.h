#pragma once

#include <functional>

namespace korvalt {

// Queue a closure on the main thread's event loop. Callable from any thread; the closure
// never runs inside its caller, even when the caller is on the main thread.
void runOnMain(std::function<void()> closure);

// The same, after the given number of seconds (measured on the main thread's timers).
void runOnMainAfter(double seconds, std::function<void()> closure);

} // namespace korvalt
