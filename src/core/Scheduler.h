#pragma once

#include <QDateTime>

#include <functional>
#include <memory>

namespace korvalt {

// The main thread's clock and timers. Tests hand in a manual scheduler and move its clock by hand.
class Scheduler {
public:
    using Task = std::function<void()>;

    // A repeating timer; it stops when invalidated or destroyed.
    class RepeatingTimer {
    public:
        virtual ~RepeatingTimer() = default;
        virtual void invalidate() = 0;
    };

    virtual ~Scheduler() = default;

    // The event loop's own timers and the system clock.
    static Scheduler &main();

    virtual QDateTime now() const = 0;
    // Runs the task on the main thread after the given number of seconds, never inside the caller.
    virtual void runAfter(double seconds, Task task) = 0;
    virtual std::unique_ptr<RepeatingTimer> runEvery(double seconds, Task task) = 0;
};

} // namespace korvalt
