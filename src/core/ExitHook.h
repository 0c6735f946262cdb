#pragma once

#include <functional>

namespace korvalt {

// Runs an action when exit() ends the process on the thread that created the hook, as Qt's X11
// platform does when the display connection breaks and Xlib does on a fatal I/O error. The action
// runs before any object of static storage is destroyed (the thread's own objects go first), while
// everything on that thread's stack is still whole. Destroying the hook disarms it; one at a time.
class ExitHook {
public:
    explicit ExitHook(std::function<void()> action);
    ~ExitHook();
    ExitHook(const ExitHook &) = delete;
    ExitHook &operator=(const ExitHook &) = delete;
};

} // namespace korvalt
