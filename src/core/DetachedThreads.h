#pragma once

#include <functional>

namespace korvalt {

// Work on a thread that nothing waits for (a quit never does), counted while it runs. Throws
// std::system_error when no thread can be started, as std::thread does.
void runDetached(std::function<void()> work);

// The threads runDetached started that are still running.
int detachedThreadsRunning();

// For main's return, once everything that could start one is gone: with no detached thread
// running, gives the status back, and the process ends as usual. With one still running, ends the
// process at once with that status, output flushed but no object of static storage destroyed:
// the thread may be using one (Qt's image plugins, the application object).
int finishMain(int status);

} // namespace korvalt
