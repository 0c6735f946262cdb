#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <functional>

namespace korvalt::test {

// Runs the event loop until the condition holds or the limit passes. For waiting on real external
// events only; code driven by timers should be driven through its own seams. The limit only ends
// a wait that failed: it is far above what a loaded machine needs, so no passing test depends on it.
inline bool processEventsUntil(const std::function<bool()> &condition, int limitMs = 30000)
{
    QDeadlineTimer deadline(limitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// Delivers everything already queued on the main thread (posted calls, zero-time timers).
inline void drainMainQueue()
{
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace korvalt::test
